// The whole update over a server on 127.0.0.1: download, the steps on the thread pool, and the
// check's published states.
#include "host/update/PluginUpdateCheck.h"
#include "host/update/PluginUpdateInstaller.h"
#include "host/update/UpdateServer.h"

#include "host/update/tests/UpdateFixture.h"
#include "wrapper/PluginVersionMarker.h"

#include <QEventLoop>

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using State = PluginUpdateCheck::State;
using testing::folderNames;
using testing::UpdateFixture;

// An HTTP server on a free port of 127.0.0.1, serving the archive's path with `handler`.
class LoopbackServer {
public:
    explicit LoopbackServer(httplib::Server::Handler handler) {
        server_.Get(PluginUpdateInstaller::pluginZipPath,
                    [this, handler](const httplib::Request &request, httplib::Response &response) {
                        ++requests;
                        handler(request, response);
                    });
        // One request per connection: a kept-alive connection would hold the server's stop.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;
    ~LoopbackServer() {
        // Stopping before the loop has started would leave it running for good.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
        server_.stop();
        thread_.join();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::atomic<int> requests{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Runs the installer to its end on this thread's event loop; the failure's text, or "".
std::string install(const PluginUpdateInstaller &installer, std::int64_t installedBuild = 57) {
    QEventLoop loop;
    bool finished = false;
    std::string failure;
    installer.installLatestPlugin(installedBuild, [&](std::exception_ptr error) {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const std::exception &caught) {
            failure = caught.what();
        }
        finished = true;
        loop.quit();
    });
    if (!finished) {
        loop.exec();
    }
    return failure;
}

std::string contentOf(const fs::path &file) {
    return testing::fileContents(file);
}

TEST(PluginUpdateDownload, AnOlderPluginIsUpdatedToTheDownloadedBuild) {
    UpdateFixture fixture;
    const std::string zip = contentOf(fixture.archive("59"));
    LoopbackServer server([&](const httplib::Request &, httplib::Response &response) {
        response.set_content(zip, "application/zip");
    });
    fixture.configuration.server = server.address();
    const auto installer = fixture.installer();
    const fs::path marker = fixture.temp.path() / "data" / "Tandrel" / "plugin_version.json";
    PluginVersionMarker{"1.0", "57"}.write(marker);
    const PluginUpdateCheck::Inputs inputs{"58", marker, installer.installedApplication()};

    std::vector<State> published;
    std::vector<int> requestsWhenPublished;
    QEventLoop loop;
    PluginUpdateCheck::run(
        inputs,
        [&](std::int64_t installedBuild, std::function<void(std::exception_ptr)> done) {
            installer.installLatestPlugin(installedBuild, std::move(done));
        },
        [&](const State &state) {
            published.push_back(state);
            requestsWhenPublished.push_back(server.requests);
            if (state != State::installing()) {
                loop.quit();
            }
        });
    if (published.size() < 2) {
        loop.exec();
    }

    EXPECT_EQ(published, (std::vector<State>{State::installing(), State::installed("59")}));
    EXPECT_EQ(requestsWhenPublished, (std::vector<int>{0, 1}));
    EXPECT_EQ(fixture.installedTemplate(), "template of build 59\n");
    EXPECT_EQ(fixture.workspace.opened(), std::vector<fs::path>{fixture.installed()});
    EXPECT_TRUE(folderNames(fixture.configuration.temporaryDirectory).empty());
}

TEST(PluginUpdateDownload, FailsWithTheServersAnswerAndLeavesNothingBehind) {
    const std::string kibibytes(2048, 'x');
    const struct {
        const char *what;
        std::function<void(httplib::Response &)> answer;
        std::string failure;
        std::chrono::milliseconds timeLimit{std::chrono::minutes(10)};
    } cases[] = {
        {"not found", [](auto &response) { response.status = 404; },
         "Download server returned HTTP 404."},
        {"a server error with a large page",
         [&](auto &response) {
             response.status = 500;
             response.set_content(kibibytes + kibibytes, "text/html");
         },
         "Download server returned HTTP 500."},
        {"more than the limit",
         [&](auto &response) { response.set_content(kibibytes, "application/zip"); },
         "The download is larger than 1024 bytes."},
        {"more than the limit, of no announced length",
         [&](auto &response) {
             response.set_chunked_content_provider(
                 "application/zip", [&](size_t, httplib::DataSink &sink) {
                     sink.write(kibibytes.data(), kibibytes.size());
                     sink.done();
                     return true;
                 });
         },
         "The download is larger than 1024 bytes."},
        {"not an archive",
         [](auto &response) { response.set_content("<html></html>", "application/zip"); },
         "Could not unpack the download: cannot open the archive: Unrecognized archive format"},
        // Never idle long enough for the transfer's own time-out, never done.
        {"a byte at a time without end",
         [](auto &response) {
             response.set_chunked_content_provider(
                 "application/zip", [](size_t, httplib::DataSink &sink) {
                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                     return sink.write("P", 1);
                 });
         },
         "The update server did not send the download within 300 milliseconds.",
         std::chrono::milliseconds(300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UpdateFixture fixture;
        LoopbackServer server(
            [&](const httplib::Request &, httplib::Response &response) { c.answer(response); });
        fixture.configuration.server = server.address();
        fixture.configuration.maxDownloadBytes = 1024;
        fixture.configuration.maxDownloadTime = c.timeLimit;
        EXPECT_EQ(install(fixture.installer()), c.failure);
        EXPECT_TRUE(folderNames(fixture.configuration.temporaryDirectory).empty());
        EXPECT_EQ(fixture.installedTemplate(), "template of build 57\n");
    }
}

TEST(PluginUpdateDownload, FailsWithoutAServerToAskAndWithTheTransfersOwnError) {
    // A socket bound but not listening refuses connections.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    const std::string refusing = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    const struct {
        std::string server;
        std::string failure;
    } cases[] = {
        {"", "No update server is configured."},
        {"http://example.com",
         "The update server \"http://example.com\" is refused: it must use https, or http to "
         "this machine."},
        {refusing, "Connection refused"},
    };
    for (const auto &c : cases) {
        UpdateFixture fixture;
        fixture.configuration.server = c.server;
        EXPECT_EQ(install(fixture.installer()), c.failure) << c.server;
        EXPECT_TRUE(folderNames(fixture.configuration.temporaryDirectory).empty());
    }
    ::close(socket);
}

TEST(PluginUpdateDownload, ABuildThatTrustsNoUpdateKeySaysSoAndDownloadsNothing) {
    UpdateFixture signing;
    const std::string zip = contentOf(signing.archive("59"));
    const struct {
        std::vector<platform::TrustedKey> trusted;
        std::string failure;
    } cases[] = {
        {{}, "This build trusts no update key."},
        {{{"OTHERTEAM1", signing.key.publicKey()}},
         "This build trusts no update key of the team Q7M4K2T9XB."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure);
        UpdateFixture fixture;
        LoopbackServer server([&](const httplib::Request &, httplib::Response &response) {
            response.set_content(zip, "application/zip");
        });
        fixture.configuration.server = server.address();
        fixture.configuration.trustedKeys = c.trusted;
        EXPECT_EQ(install(fixture.installer()), c.failure);
        EXPECT_EQ(server.requests, 0);
        EXPECT_TRUE(folderNames(fixture.configuration.temporaryDirectory).empty());
        EXPECT_EQ(fixture.installedTemplate(), "template of build 57\n");
    }
}

TEST(PluginUpdateDownload, RemovesWhatAnUpdateThatDiedLeftButNotOneUnderWay) {
    UpdateFixture fixture;
    const std::string zip = contentOf(fixture.archive("59"));
    LoopbackServer server([&](const httplib::Request &, httplib::Response &response) {
        response.set_content(zip, "application/zip");
    });
    fixture.configuration.server = server.address();
    fixture.configuration.temporaryDirectory = fixture.temp.path() / "cache" / "Tandrel";
    const fs::path folder = fixture.configuration.temporaryDirectory;
    const auto leftover = [&](char last) {
        std::string name = "EmbrikPluginUpdate-8C1D2E3F-4A5B-4C6D-9E7F-0A1B2C3D4E5F";
        name.back() = last;
        fs::create_directories(folder / name / "extracted");
        std::ofstream(folder / name / "plugin.zip") << std::string(1 << 20, 'z');
        return folder / name;
    };
    leftover('1');
    const fs::path underWay = leftover('2');
    fs::create_directories(folder / "EmbrikPluginUpdate-mine");
    const int held = ::open(underWay.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(install(fixture.installer()), "");
    ::close(held);
    EXPECT_EQ(fixture.installedTemplate(), "template of build 59\n");
    EXPECT_EQ(folderNames(folder),
              (std::vector<std::string>{"EmbrikPluginUpdate-8C1D2E3F-4A5B-4C6D-9E7F-0A1B2C3D4E52",
                                        "EmbrikPluginUpdate-mine"}));
}

TEST(UpdateServer, GivesAddressesOnlyOnHttpsOrThisMachine) {
    const std::string path = PluginUpdateInstaller::pluginZipPath;
    const struct {
        std::string server;
        std::optional<std::string> address;
    } cases[] = {
        {"https://updates.example.com", "https://updates.example.com" + path},
        {" https://updates.example.com/base/ ", "https://updates.example.com/base" + path},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080" + path},
        {"http://127.0.0.2", "http://127.0.0.2" + path},
        {"http://[::1]:9", "http://[::1]:9" + path},
        {"http://LOCALHOST", "http://localhost" + path},
        {"http://example.com", std::nullopt},
        {"http://10.0.0.1", std::nullopt},
        {"ftp://127.0.0.1", std::nullopt},
        {"https://user:secret@updates.example.com", std::nullopt},
        {"https://updates.example.com?x=1", std::nullopt},
        {"updates.example.com", std::nullopt},
    };
    for (const auto &c : cases) {
        std::optional<std::string> address;
        try {
            address = UpdateServer::address(c.server, PluginUpdateInstaller::pluginZipPath)
                          .toString()
                          .toStdString();
        } catch (const PluginUpdateInstaller::InstallError &error) {
            EXPECT_EQ(error.errorCase(),
                      PluginUpdateInstaller::InstallError::Case::updateServerRefused);
        }
        EXPECT_EQ(address, c.address) << c.server;
    }
}

} // namespace
} // namespace tandrel
