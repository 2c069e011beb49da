/*
 * Runs the outside programs the updater tests depend on. SigningKey calls minisign through the
 * shell to make a key pair and detached signatures in its own folder. UpdateServer forks a Python
 * server, learns its port from the first line it prints, builds addresses from that port and ends
 * the child on destruction.
 */
#include "signing.h"

#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tansel::updater::testing {

namespace {

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string quoted(const std::filesystem::path& path) {
  // Single quotes keep spaces and shell characters literal; the path itself must not contain a
  // single quote.
  return "'" + path.string() + "'";
}

}  // namespace

std::string base64(const std::string& bytes) {
  // The encoded length counts the terminating zero: one input byte gives 5, and 4 characters
  // remain after pop_back.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

SigningKey::SigningKey() {
  run(std::string(TANSEL_MINISIGN) + " -G -W -p " + quoted(folder_.path() / "key.pub") + " -s " +
      quoted(folder_.path() / "key.sec") + " >/dev/null");
}

std::string SigningKey::sign(const std::filesystem::path& file, bool legacy) const {
  const auto signature = folder_.path() / "last.minisig";
  run(std::string(TANSEL_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s " +
      quoted(folder_.path() / "key.sec") + " -m " + quoted(file) + " -x " + quoted(signature) +
      " -t 'a test release' >/dev/null");
  return read_file(signature);
}

UpdateServer::UpdateServer(const std::filesystem::path& folder) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execlp("python3", "python3", TANSEL_UPDATE_SERVER, folder.c_str(), "--lifetime", "120",
           static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, whose read then meets end of file.
    _exit(127);
  }
  // While the parent held this end open, a child that died early would never cause end of file and
  // the read below would hang.
  close(pipe_ends[1]);
  std::string line;
  char c = 0;
  while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipe_ends[0]);
  // atoi gives 0 for an empty or non-numeric line, so 0 stands for a failed start.
  port_ = std::atoi(line.c_str());
  if (port_ == 0) throw std::runtime_error("the update server did not start");
}

UpdateServer::~UpdateServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the child so that no zombie stays behind while the test program runs on.
    waitpid(pid_, nullptr, 0);
  }
}

std::string UpdateServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace tansel::updater::testing
