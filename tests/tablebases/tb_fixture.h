// Shared set-up of the tablebase tests: the 3-man tables of the gaviotatb
// package, or a skip with the reason when the package is not installed.
#pragma once
#include <sys/stat.h>

#include <string>

#include "tablebases/tablebases.h"
#include "test_util.h"

inline bool PackageTablesInstalled() {
  struct stat st;
  return stat((std::string(DEFAULT_TB_DIR) + "/kqk.gtb.cp4").c_str(), &st) == 0;
}

#define SKIP_WITHOUT_TABLES()                                                                   \
  if (!PackageTablesInstalled())                                                                \
  GTEST_SKIP() << "the Debian package gaviotatb is not installed (no " << DEFAULT_TB_DIR << "): " \
               << "apt-get install gaviotatb libgaviotatb-dev"

class TablesTest : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_TABLES();
    InitEngineOnce();
    CollectMessages([](std::vector<std::string>* m) { InitTB(DEFAULT_TB_DIR, m); });
  }
  void TearDown() override {
    CollectMessages([](std::vector<std::string>* m) { InitTB("", m); });
  }
};
