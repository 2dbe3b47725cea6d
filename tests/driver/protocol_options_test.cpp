// The settings table both protocols share: values checked by kind.
#include "driver/protocol_options.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/settings.h"
#include "search/iterate.h"
#include "search/time_control.h"
#include "test_util.h"

// The rows run in order on the same live settings, so a refused row expects the value the last
// accepted row left. MultiPV goes to 64, stays there when 65 is refused, becomes 2 through "+2",
// then keeps 2 through "0", "" and "2 lines". Reordering rows changes what the last column must
// say.
TEST(ProtocolOptions, ValuesAreCheckedByTheirKind) {
  InitEngineOnce();
  const struct {
    const char* name;
    const char* value;
    bool accepted;
    const char* now;  // the value afterwards
  } cases[] = {
      {"MultiPV", "64", true, "64"},     {"MultiPV", "65", false, "64"}, {"multipv", "+2", true, "2"},
      {"MultiPV", "0", false, "2"},      {"MultiPV", "", false, "2"},    {"MultiPV", "2 lines", false, "2"},
      {"Classic Search", "1", true, "true"}, {"classic search", "false", true, "false"},
      {"OwnBook", "0", true, "false"},   {"OwnBook", "TRUE", true, "true"}, {"OwnBook", "yes", false, "true"},
      {"Move Overhead", "5000", true, "5000"}, {"Move Overhead", "-1", false, "5000"},
      {"Threads", "2", true, "2"},       {"Threads", "65", false, "2"},  {"threads", "1", true, "1"},
  };
  for (const auto& c : cases) {
    // Both protocol bits are passed so that the lookup covers either protocol; the lower-case rows
    // also need it to ignore case.
    const ProtocolOption* o = FindProtocolOption(c.name, FOR_UCI | FOR_XBOARD);
    ASSERT_NE(o, nullptr) << c.name;
    std::vector<std::string> notes;
    EXPECT_EQ(SetProtocolOption(*o, c.value, &notes), c.accepted) << c.name << "=" << c.value;
    EXPECT_EQ(o->value(), c.now) << c.name << "=" << c.value;
  }
  // These settings are globals that outlive the test, so they go back to their defaults for tests
  // run later in the same process. Classic Search and Threads need no line here, as their last
  // rows leave them at false and 1.
  multi_pv_option = 1;
  use_books = 1;
  move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
  // Ponder belongs to UCI; xboard has its own commands for it.
  EXPECT_NE(FindProtocolOption("Ponder", FOR_UCI), nullptr);
  EXPECT_EQ(FindProtocolOption("Ponder", FOR_XBOARD), nullptr);
}

TEST(ProtocolOptions, EachKindIsAnnouncedInBothForms) {
  const struct {
    const char* name;
    const char* uci;
    const char* xboard;
  } cases[] = {
      {"MultiPV", "option name MultiPV type spin default 1 min 1 max 64", "feature option=\"MultiPV -spin 1 1 64\""},
      {"OwnBook", "option name OwnBook type check default true", "feature option=\"OwnBook -check 1\""},
      {"Classic Search", "option name Classic Search type check default false",
       "feature option=\"Classic Search -check 0\""},
      {"BookFile", "option name BookFile type string default <empty>", "feature option=\"BookFile -file \""},
      {"BookDir", "option name BookDir type string default .", "feature option=\"BookDir -path .\""},
      {"Clear Hash", "option name Clear Hash type button", "feature option=\"Clear Hash -button\""},
  };
  // The line announces the current value as the default, so the books must be on for "default
  // true" to match. The MultiPV and Classic Search rows likewise count on 1 and false being in
  // force.
  use_books = 1;
  for (const auto& c : cases) {
    const ProtocolOption* o = FindProtocolOption(c.name, FOR_UCI);
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_EQ(UciOptionLine(*o), c.uci);
    EXPECT_EQ(XboardFeatureLine(*o), c.xboard);
  }
}

// The help text names every option the engine offers, in the section of each
// protocol that offers it.
TEST(ProtocolOptions, TheHelpTextNamesEveryOption) {
  // If the file can't be opened the text stays empty, and the heading checks below fail.
  std::ifstream in(std::string(QUELM_SOURCE_DIR) + "/quelm.hlp");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t uci = text.find("UCI options");
  size_t xboard = text.find("xboard commands:");
  // Both headings must be found before the text is cut, since substr throws when its start is
  // npos.
  ASSERT_NE(uci, std::string::npos);
  ASSERT_NE(xboard, std::string::npos);
  // This length holds only while the UCI section stands before the xboard one in the help file.
  std::string uci_part = text.substr(uci, xboard - uci);
  // The xboard section ends at its first blank line; without one the count is huge and substr
  // takes the rest of the text.
  std::string xboard_part = text.substr(xboard, text.find("\n\n", xboard) - xboard);
  // Names may break across lines in the running text.
  for (char& c : xboard_part)
    if (c == '\n') c = ' ';
  for (const ProtocolOption& o : ProtocolOptions()) {
    if (o.protocols & FOR_UCI) {
      // Line breaks stay in this part, so an option's name must stand unbroken on one line here,
      // in the same letter case.
      EXPECT_NE(uci_part.find(o.name), std::string::npos) << o.name;
    }
    if (o.protocols & FOR_XBOARD) {
      EXPECT_NE(xboard_part.find(o.name), std::string::npos) << o.name;
    }
  }
}
