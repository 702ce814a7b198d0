// Runs the built tervalo program the way a user does, with its output captured per test. Shared
// by the test programs that run the tool (tools, render).
#pragma once

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tervalo::test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs tervalo with args in the current folder; stdout and stderr go through files named
// after the running test, so tests that run side by side never share them.
inline ToolRun RunTervalo(const std::vector<std::string>& args) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string base = std::string("run_") + info->test_suite_name() + "_" + info->name();
  // Parameterised tests have "/" in their names.
  std::replace(base.begin(), base.end(), '/', '_');
  std::string command = ShellQuote(std::string(TERVALO_BIN_DIR) + "/tervalo");
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " </dev/null >" + ShellQuote(base + ".out") + " 2>" + ShellQuote(base + ".err");
  const int rc = std::system(command.c_str());
  ToolRun run;
  run.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  run.out = ReadTextFile(base + ".out");
  run.err = ReadTextFile(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return run;
}

}  // namespace tervalo::test
