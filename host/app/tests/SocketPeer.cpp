// The other end of the host's socket in tests, run as another user: `listen PATH RECORD` listens
// at PATH (open to all) and appends what each connection sends to RECORD, answering "{}";
// `connect PATH TEXT` sends TEXT as one line and prints what came back and how it ended;
// `flood PATH` listens at PATH and answers each connection without end and without a line
// break; `swarm PATH COUNT BYTES` opens COUNT connections at once and sends BYTES bytes without
// a line break on each, all at once, saying "connected" once all are open and "done: N closed"
// once every one has sent its bytes or been closed by the host; `burst PATH SECONDS RATE HELD`
// makes RATE connections a second for SECONDS, closing each at once but every 100th, held open
// without a byte (HELD at most), and says "done: N connections, M refused". Plain sockets, so that
// it needs nothing of ours. It ends by itself two minutes after it started, whatever happened to
// the test that started it.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

sockaddr_un addressOf(const char *path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return address;
}

int listening(const char *path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    ::unlink(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path, 0777) != 0 || ::listen(fd, 8) != 0) {
        std::perror(path);
        std::exit(1);
    }
    std::puts("listening");
    std::fflush(stdout);
    return fd;
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    ::alarm(120);
    const std::string command = argc > 2 ? argv[1] : "";
    if (command == "listen" && argc == 4) {
        const int server = listening(argv[2]);
        for (;;) {
            const int connection = ::accept(server, nullptr, nullptr);
            std::string received;
            char buffer[65536];
            for (ssize_t n; received.find('\n') == std::string::npos &&
                            (n = ::read(connection, buffer, sizeof buffer)) > 0;) {
                received.append(buffer, static_cast<size_t>(n));
            }
            std::ofstream(argv[3], std::ios::app) << received;
            (void)!::write(connection, "{}\n", 3);
            ::close(connection);
        }
    }
    if (command == "flood" && argc == 3) {
        const int server = listening(argv[2]);
        const std::string endless(65536, 'x');
        for (;;) {
            const int connection = ::accept(server, nullptr, nullptr);
            while (::write(connection, endless.data(), endless.size()) > 0) {
            }
            ::close(connection);
        }
    }
    if (command == "swarm" && argc == 5) {
        const sockaddr_un address = addressOf(argv[2]);
        const long count = std::atol(argv[3]);
        const long long bytes = std::atoll(argv[4]);
        struct Connection {
            int fd;
            long long left;
        };
        std::vector<Connection> connections;
        for (long i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
                std::perror("connect");
                return 1;
            }
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            connections.push_back({fd, bytes});
        }
        std::puts("connected");
        std::fflush(stdout);
        const std::string chunk(65536, 'x');
        long closed = 0;
        for (bool busy = true; busy;) {
            busy = false;
            std::vector<pollfd> waiting;
            for (Connection &c : connections) {
                if (c.left <= 0) {
                    continue;
                }
                const ssize_t n = ::write(c.fd, chunk.data(),
                                          static_cast<size_t>(std::min<long long>(c.left, 65536)));
                if (n > 0) {
                    c.left -= n;
                } else if (n < 0 && errno != EAGAIN) {
                    c.left = 0;
                    ++closed;
                }
                if (c.left > 0) {
                    busy = true;
                    waiting.push_back({c.fd, POLLOUT, 0});
                }
            }
            if (busy) {
                ::poll(waiting.data(), waiting.size(), 100);
            }
        }
        std::printf("done: %ld closed\n", closed);
        std::fflush(stdout);
        ::pause();
        return 0;
    }
    if (command == "burst" && argc == 6) {
        // SECONDS of RATE connections a second, each closed at once but every 100th, which is
        // held open without a byte, HELD of them at most (one the host closed makes room).
        const sockaddr_un address = addressOf(argv[2]);
        const double seconds = std::atof(argv[3]);
        const long rate = std::atol(argv[4]);
        const size_t mostHeld = static_cast<size_t>(std::atol(argv[5]));
        std::vector<int> held;
        long made = 0;
        long refused = 0;
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        const auto elapsed = [&] {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            return static_cast<double>(now.tv_sec - start.tv_sec) +
                   static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
        };
        for (double at = 0; (at = elapsed()) < seconds;) {
            // The connections due by now.
            while (static_cast<double>(made) < at * static_cast<double>(rate)) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ++made;
                if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) !=
                    0) {
                    ++refused;
                    ::close(fd);
                    continue;
                }
                if (made % 100 == 0 && held.size() < mostHeld) {
                    held.push_back(fd);
                } else {
                    ::close(fd);
                }
            }
            // Those the host closed make room.
            std::erase_if(held, [](int fd) {
                pollfd one{fd, POLLIN, 0};
                if (::poll(&one, 1, 0) > 0 && (one.revents & (POLLHUP | POLLIN))) {
                    ::close(fd);
                    return true;
                }
                return false;
            });
            ::usleep(1000);
        }
        std::printf("done: %ld connections, %ld refused\n", made, refused);
        std::fflush(stdout);
        for (const int fd : held) {
            ::close(fd);
        }
        return 0;
    }
    if (command == "connect" && argc == 4) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(argv[2]);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            std::perror("connect");
            return 1;
        }
        const std::string line = std::string(argv[3]) + "\n";
        (void)!::write(fd, line.data(), line.size());
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            answer.append(buffer, static_cast<size_t>(n));
        }
        std::printf("answer: [%s]\n", answer.c_str());
        return 0;
    }
    std::fputs(
        "usage: socket-peer listen PATH RECORD | flood PATH | connect PATH TEXT | swarm PATH "
        "COUNT BYTES | burst PATH SECONDS RATE HELD\n",
        stderr);
    return 2;
}
