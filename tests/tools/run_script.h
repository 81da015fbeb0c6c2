// Runs a program or script of the checkout as a person types it, for the tools' tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct Result {
  int code = -1;
  std::string out;  // stdout and stderr together
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the script with the arguments (in the folder cwd when one is given).
inline Result RunScript(const std::filesystem::path& script, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd = {}) {
  std::string cmd = cwd.empty() ? std::string() : "cd " + Quote(cwd.string()) + " && ";
  cmd += Quote(script.string());
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " </dev/null 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
