// SPDX-License-Identifier: MIT
// Runs a program the tests built (the capture tool) as a child process, with its standard error
// collected in a file and standard output as the case needs it, and waits for it within a time
// limit, so that a hang shows as a failure instead of stopping the suite.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace cascadium {

// kFile: standard output goes to SpawnOptions::outputFile.
enum class ChildOutput { kInherited, kClosed, kNull, kFile };

struct SpawnOptions {
  ChildOutput output = ChildOutput::kInherited;
  // When set and the tests run as root, the child keeps root's identity but loses the
  // capabilities that let root pass over permission bits, so a directory without write
  // permission refuses it as it refuses any user. No other account is needed, and nothing
  // about where the tree lies (a 0700 home, a private temporary folder) can keep the child
  // from starting.
  bool withoutRootOverrides = false;
  std::chrono::seconds timeLimit{120};
  std::filesystem::path outputFile{};
  // When not 0, the child's address space is limited to this many bytes, as `ulimit -v` does.
  rlim_t addressSpaceLimit = 0;
  // When not 0, the largest file the child may write, in bytes, as `ulimit -f` sets; the child
  // starts with SIGXFSZ at its default, as from a shell.
  rlim_t fileSizeLimit = 0;
};

struct ToolResult {
  int status = -1;        // exit status, or -1 when the child did not exit by itself
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed at the time limit
  std::string errors;     // what it wrote on standard error
  // Set when the child could not be started as asked; says what the machine lacks.
  std::string setupFailure;
};

// What a child that could not be set up writes before it gives up, so the test can tell a
// failure of its own set-up from a failure of the program.
inline constexpr char kSetupFailurePrefix[] = "test set-up: ";

// A child started by StartTool; WaitForTool collects it.
struct RunningTool {
  pid_t pid = -1;
  std::filesystem::path errorsFile;
  std::chrono::seconds timeLimit{120};
};

// Between fork and exec: says on the child's standard error why it gives up, with write alone.
[[noreturn]] inline void SetupFailed(const char* why) {
  const auto say = [](const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    if (write(STDERR_FILENO, text, length) < 0) _exit(127);
  };
  say(kSetupFailurePrefix);
  say(why);
  say("\n");
  _exit(127);
}

inline RunningTool StartTool(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& errorsFile,
                             const SpawnOptions& options = {}) {
  std::vector<std::string> argvStrings = {program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string errorsPath = errorsFile.string();
  const std::string outputPath = options.outputFile.string();
  const bool dropOverrides = options.withoutRootOverrides && geteuid() == 0;

  RunningTool running{-1, errorsFile, options.timeLimit};
  running.pid = fork();
  if (running.pid == 0) {
    // Only calls that are safe between fork and exec from here on.
    int in = open("/dev/null", O_RDONLY);
    int err = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || err < 0) _exit(127);  // nowhere to say why
    dup2(in, STDIN_FILENO);
    dup2(err, STDERR_FILENO);
    if (options.output == ChildOutput::kClosed) {
      close(STDOUT_FILENO);
    } else if (options.output == ChildOutput::kNull) {
      int out = open("/dev/null", O_WRONLY);
      if (out < 0) SetupFailed("cannot open /dev/null");
      dup2(out, STDOUT_FILENO);
    } else if (options.output == ChildOutput::kFile) {
      int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0) SetupFailed("cannot create the file for standard output");
      dup2(out, STDOUT_FILENO);
      if (out > STDERR_FILENO) close(out);
    }
    for (int fd : {in, err}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    // The child takes signals as a program started from a terminal does, even when the tests
    // run in the background of a script, where SIGINT is ignored.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
      sigaction(signal, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Dropped from the bounding set, since exec gives root back every capability the set
    // still holds.
    if (dropOverrides) {
      for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
          SetupFailed("cannot drop root's permission overrides (prctl PR_CAPBSET_DROP: the "
                      "tests need CAP_SETPCAP, or run them as an ordinary user)");
        }
      }
    }
    if (options.addressSpaceLimit != 0) {
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) SetupFailed("cannot limit the address space");
    }
    if (options.fileSizeLimit != 0) {
      sigaction(SIGXFSZ, &byDefault, nullptr);
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) SetupFailed("cannot limit the file size");
    }
    execv(argv[0], argv.data());
    SetupFailed("cannot execute the program (is it built, and may this user run it?)");
  }
  return running;
}

inline ToolResult WaitForTool(const RunningTool& running) {
  ToolResult result;
  if (running.pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + running.timeLimit;
  int wstatus = 0;
  while (waitpid(running.pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(running.pid, SIGKILL);
      waitpid(running.pid, &wstatus, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.timedOut && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  std::ifstream in(running.errorsFile);
  result.errors.assign(std::istreambuf_iterator<char>(in), {});
  if (result.status == 127 && result.errors.rfind(kSetupFailurePrefix, 0) == 0) {
    result.setupFailure = result.errors;
  }
  return result;
}

// Runs the capture tool with the given arguments and waits for it.
inline ToolResult RunTool(const std::vector<std::string>& args,
                          const std::filesystem::path& errorsFile,
                          const SpawnOptions& options = {}) {
  return WaitForTool(StartTool(CASCADIUM_CAPTURE_PATH, args, errorsFile, options));
}

}  // namespace cascadium
