/*
 * Packs a sample taken from a set-up position into its fixed-size record, unpacks it and compares
 * the fields, then spoils one byte of that good record at a time and expects Unpack to refuse each
 * copy.
 */
#include <algorithm>

#include "board/epd.h"
#include "board/position.h"
#include "eval/net_record.h"
#include "test_util.h"

namespace {

TEST(NetData, RecordsReadBackAndBadOnesAreRefused) {
  InitEngineOnce();
  ReadEpd("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -");
  netdata::Sample s = netdata::SampleOfPosition(), back;
  s.score = -1234;
  s.result = 2;
  s.ply = 77;
  uint8_t record[netdata::RECORD_BYTES];
  netdata::Pack(s, record);
  ASSERT_TRUE(netdata::Unpack(record, &back));
  ASSERT_EQ(back.n_men, s.n_men);
  for (int i = 0; i < s.n_men; i++) {
    EXPECT_EQ(back.men[i].square, s.men[i].square);
    EXPECT_EQ(back.men[i].colour, s.men[i].colour);
    EXPECT_EQ(back.men[i].kind, s.men[i].kind);
  }
  EXPECT_EQ(back.score, -1234);
  EXPECT_EQ(back.result, 2);
  EXPECT_EQ(back.wtm, 0);
  EXPECT_EQ(back.ply, 77);

  struct Bad {
    const char* name;
    int byte;
    uint8_t value;
  } bad[] = {
      {"a man of kind 0", 8, 0x00},  // the first man (a1's rook) made nothing
      {"a man of kind 7", 8, 0x07},
      {"no white king", 8, 0x06},    // a second white king in place of the rook
      {"result 3", 26, 3},
      {"side 2", 27, 2},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    uint8_t r[netdata::RECORD_BYTES];
    std::copy(record, record + netdata::RECORD_BYTES, r);
    // Byte 8 keeps its high four bits and only the low four, the first man's kind, are replaced:
    // 0x07 over 0x13 would give 0x17. At bytes 26 and 27 the mask is 0, so the value replaces the
    // whole byte.
    r[b.byte] = (uint8_t)((r[b.byte] & (b.byte == 8 ? 0xf0 : 0)) | b.value);
    EXPECT_FALSE(netdata::Unpack(r, &back));
  }
}

}  // namespace
