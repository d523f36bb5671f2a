// The host's two servers, feedback and plug-in updates, follow one rule for their addresses,
// and both say which part of an address is not allowed.
#include "host/feedback/FeedbackService.h"
#include "host/update/PluginUpdateInstaller.h"
#include "host/update/UpdateServer.h"

#include "core/tests/ScopedEnvironmentVariable.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tandrel {
namespace {

using InstallError = PluginUpdateInstaller::InstallError;

// Why the feedback service does not send with this server, as it says it.
QString feedbackRefusal(const QString &server) {
    FeedbackService service({server, std::nullopt, {}, false});
    std::optional<FeedbackService::SendResult> result;
    service.send({"Hi", "ada", "1.0 (1)", "Linux 6.1.0", "m", "d", std::nullopt, std::nullopt},
                 nullptr, [&](const FeedbackService::SendResult &r) { result = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    return result ? result->failure : QString();
}

std::string updateRefusal(const std::string &server) {
    try {
        UpdateServer::address(server, PluginUpdateInstaller::pluginZipPath);
    } catch (const InstallError &error) {
        return error.what();
    }
    return {};
}

TEST(ServerAddresses, FollowOneRuleForFeedbackAndUpdatesAndNameThePartNotAllowed) {
    const QString scheme = QStringLiteral("it must use https, or http to this machine");
    const struct {
        const char *address;
        // The address the fixed paths follow, when it is allowed.
        std::optional<QString> base;
        // Else what is said: the refused address as shown, and why.
        QString shown{};
        QString problem{};
    } cases[] = {
        {"https://feedback.example", "https://feedback.example"},
        {" https://feedback.example:8443/base/ ", "https://feedback.example:8443/base"},
        {"HTTPS://Feedback.Example", "https://feedback.example"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.4.5.6", "http://127.4.5.6"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"http://LOCALHOST/", "http://localhost"},
        {"http://feedback.example", std::nullopt, "http://feedback.example", scheme},
        {"http://192.168.1.20", std::nullopt, "http://192.168.1.20", scheme},
        {"http://localhost.example.com", std::nullopt, "http://localhost.example.com", scheme},
        {"ftp://127.0.0.1", std::nullopt, "ftp://127.0.0.1", scheme},
        {"feedback.example", std::nullopt, "feedback.example", scheme},
        // Neither the user name nor the password is ever repeated (a token may stand in
        // either), however malformed the rest of the address is.
        {"http://user:pw@127.0.0.1:8080", std::nullopt, "http://127.0.0.1:8080",
         "a user name or password is not allowed in it"},
        {"https://ada@feedback.example", std::nullopt, "https://feedback.example",
         "a user name or password is not allowed in it"},
        {"http://user:s3cretpw@127.0.0.1:99999", std::nullopt, "http://127.0.0.1:99999",
         "it is no valid address (invalid port or port number out of range)"},
        {"http://u:pw@[::1:8766", std::nullopt, "http://[::1:8766",
         "it is no valid address (expected ']' to match '[' in hostname)"},
        {"https://pw:pw@", std::nullopt, "https://", "it names no host"},
        {"ada:s3cretpw@feedback.example", std::nullopt, "feedback.example", scheme},
        {"https://feedback.example?x=1", std::nullopt, "https://feedback.example?x=1",
         "a query (\u201c?\u2026\u201d) is not allowed in it"},
        {"https://feedback.example/#top", std::nullopt, "https://feedback.example/#top",
         "a fragment (\u201c#\u2026\u201d) is not allowed in it"},
        {"https://", std::nullopt, "https://", "it names no host"},
        {"http://127.0.0.1:99999", std::nullopt, "http://127.0.0.1:99999",
         "it is no valid address (invalid port or port number out of range)"},
        // Shown escaped once, by both.
        {"ftp://a\\b", std::nullopt, "ftp://a\\\\b",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        // The character the parser names stays on one line, and one in a password is not
        // repeated.
        {"https://feedback.example/a\nb", std::nullopt, "https://feedback.example/a%0Ab",
         "it is no valid address (invalid path (character '\\u{0A}' not permitted))"},
        {"https://ada:s\x01"
         "cret@feedback.example",
         std::nullopt, "https://feedback.example", "it is no valid address (invalid password)"},
        // A password that holds "/", "?", "#" or "@" itself, an address that lost a slash of its
        // scheme: whatever the text holds, nothing up to its last "@" is repeated.
        {"http://ada:pa/ss@127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid port or port number out of range)"},
        {"http://ada:pa?ss@127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid port or port number out of range)"},
        {"http://ada:pa#ss@127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid port or port number out of range)"},
        {"http://ada:p@ss@127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"http:/user:pw@127.0.0.1:8766", std::nullopt, "http:/127.0.0.1:8766", "it names no host"},
        {"https:user:pw@feedback.example", std::nullopt, "feedback.example", "it names no host"},
        {"http:///user:pw@127.0.0.1:8766", std::nullopt, "http:///127.0.0.1:8766",
         "it names no host"},
        {"https://feedback.example/in/the/path/pw@host", std::nullopt, "https://host",
         "a user name or password is not allowed in it"},
        {"http://ada:pa/s\nss@127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid port or port number out of range)"},
        // An "@" written otherwise ends a user name or password all the same: percent-encoded
        // (once or more), full-width or small.
        {"http://user:s3cret%40127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"http://user:s3cret%2540127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"http://user:s3cret%EF%BC%A0127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"http://user:s3cret\uFF20127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"https://s3cret\uFE6Bfeedback.example", std::nullopt, "https://feedback.example",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"https://feedback.example/s3cret%40host", std::nullopt, "https://host",
         "a user name or password is not allowed in it"},
        // ... and written with the full-width percent sign and digits, which a decoder that
        // folds compatibility forms reads as "%40", or with an escape inside an escape, which a
        // lenient decoder unwraps ("%%340" gives "%40").
        {"http://user:s3cret\uFF0540127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"http://user:s3cret\uFF05\uFF14\uFF10127.0.0.1:8766", std::nullopt,
         "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"http://user:s3cret%%340127.0.0.1:8766", std::nullopt, "http://127.0.0.1:8766",
         "it is no valid address (invalid hostname (contains invalid characters))"},
        {"https://feedback.example/s3cret%%2540host", std::nullopt, "https://host",
         "it is no valid address (invalid path)"},
    };
    for (const auto &c : cases) {
        const QString address = QString::fromUtf8(c.address);
        const std::optional<QUrl> endpoint = FeedbackService::endpointFor(address);
        if (c.base) {
            ASSERT_TRUE(endpoint) << c.address;
            EXPECT_EQ(endpoint->toString(), *c.base + "/api/collections/feedback/records");
            EXPECT_EQ(
                UpdateServer::address(c.address, PluginUpdateInstaller::pluginZipPath).toString(),
                *c.base + "/tandrel-updates/Embrik-Plugin-latest.zip");
            continue;
        }
        EXPECT_EQ(endpoint, std::nullopt) << c.address;
        EXPECT_EQ(feedbackRefusal(address),
                  "The feedback server \"" + c.shown + "\" is refused: " + c.problem + ".");
        EXPECT_EQ(
            updateRefusal(c.address),
            ("The update server \"" + c.shown + "\" is refused: " + c.problem + ".").toStdString());
    }

    for (const char *none : {"", "  "}) {
        EXPECT_EQ(feedbackRefusal(QString::fromUtf8(none)), "No feedback server is configured.");
        EXPECT_EQ(updateRefusal(none), "No update server is configured.");
    }
}

TEST(ServerAddresses, TheEnvironmentOverridesTheBuildsFeedbackServer) {
    const testing::ScopedEnvironmentVariable server("TANDREL_FEEDBACK_SERVER",
                                                    "https://feedback.example");
    EXPECT_EQ(FeedbackService::configuredServer(), "https://feedback.example");
}

} // namespace
} // namespace tandrel
