// arbor build and arbor dump, and building a program given as source to
// arbor run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arbor::cli {

struct BuildOptions {
  std::string source;
  std::string output;
  bool executable = false;  // wrap the image in a Windows executable
};

struct DumpOptions {
  std::string program;
  std::string output;  // empty: standard output
};

int RunBuild(const BuildOptions& options);
int RunDump(const DumpOptions& options);
// arbor check: what the compiler leaves out of a program, a line each.
int RunCheck(const std::string& program);

// Prints what the compiler leaves out of a program file (source or image) as
// warnings on standard error; returns how many. -1 when the program cannot
// be read or built, -2 when its values are too large to check (the reason
// is printed).
int PrintCompileWarnings(const std::string& path);

// Builds a source file in memory; false after printing the error.
bool BuildSourceFile(const std::string& path, std::vector<std::uint8_t>& image);

// Whether the file at path is program source (not an image or executable).
bool IsSourceFile(const std::string& path);

}  // namespace arbor::cli
