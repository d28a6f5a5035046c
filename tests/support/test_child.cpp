// A child program for the process tests. Each argument is one step:
//   out:HEX   write the bytes to standard output and flush
//   err:HEX   write the bytes to standard error and flush
//   sleep:MS  wait
//   on-term:HEX  on SIGTERM, write the bytes to standard output and exit 0
//   echo      write every remaining argument on a line of its own, then stop
//   exit:N    exit with code N
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string term_message;

#if !defined(_WIN32)
extern "C" void on_term(int) {
    (void)!write(1, term_message.data(), term_message.size());
    _exit(0);
}
#endif

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const auto colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string value =
            colon == std::string::npos ? std::string() : step.substr(colon + 1);
        if (verb == "out" || verb == "err") {
            const std::string bytes = from_hex(value);
            std::FILE* stream = verb == "out" ? stdout : stderr;
            std::fwrite(bytes.data(), 1, bytes.size(), stream);
            std::fflush(stream);
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
        } else if (verb == "on-term") {
            term_message = from_hex(value);
#if !defined(_WIN32)
            std::signal(SIGTERM, on_term);
#endif
        } else if (verb == "echo") {
            for (int j = i + 1; j < argc; ++j)
                std::printf("%s\n", argv[j]);
            return 0;
        } else if (verb == "exit") {
            return std::stoi(value);
        }
    }
    return 0;
}
