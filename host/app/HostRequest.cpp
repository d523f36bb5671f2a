/*
 * Turns a start's request for libraries into compact JSON and back, and does the same for the
 * running host's answer, carrying paths as text in the file system's encoding. Decoding a request
 * is strict: bytes that are not UTF-8, that are not a JSON object, or that lack a well-formed
 * "addLibraries" array give no request at all. Refusals come in layers: refusal limits how many
 * libraries are asked for, pathRefusalOf checks a path's form and then its name, and refusalOf
 * also requires a directory between those two checks. HandOverOutcome turns the running host's
 * answer, its absence or a timeout into an exit status and the lines to show, and HostArguments
 * gathers the values of --add-library.
 */
#include "host/app/HostRequest.h"

#include "host/query/WatchedLibrary.h"
#include "support/ToolCommandLine.h"

#include "core/support/UnicodeText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <system_error>

namespace tandrel {

namespace {

// Paths travel as text in the file system's encoding, so that any path comes back as it went.
QString pathText(const std::filesystem::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::filesystem::path pathOf(const QString &text) {
    // The inverse of pathText, so a path sent through encode comes back from decode with the same
    // bytes.
    return QFile::encodeName(text).toStdString();
}

// The JSON object the bytes hold; nothing when they hold no JSON object.
std::optional<QJsonObject> objectOf(const QByteArray &bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A parse error and a document whose top level is an array or a scalar both give nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// Why `library` is no path a library can be looked for at.
std::optional<std::string> formRefusalOf(const std::filesystem::path &library) {
    // Told before anything is looked up: a path cut at a NUL would name another folder.
    if (const std::optional<std::string> problem = WatchedLibrary::pathProblem(library)) {
        // The form check comes before the absoluteness check, so a path that has both faults is
        // refused for its form.
        return library.string() + " is no library path: " + *problem;
    }
    if (!library.is_absolute()) {
        return library.string() + " is no library path: it is not absolute";
    }
    return std::nullopt;
}

// Why the folder of `library` is no library by its name.
std::optional<std::string> nameRefusalOf(const std::filesystem::path &library) {
    // The name is judged on the folder that WatchedLibrary::folderOf gives for the path, not on
    // the path as given.
    if (!WatchedLibrary::isLibraryFolder(WatchedLibrary::folderOf(library))) {
        return library.string() + " is no library (its name must end in .fcpbundle)";
    }
    return std::nullopt;
}

} // namespace

QByteArray HostRequest::encode() const {
    QJsonArray paths;
    for (const std::filesystem::path &library : libraries) {
        paths.append(pathText(library));
    }
    // For example, one library /a/b.fcpbundle encodes as {"addLibraries":["/a/b.fcpbundle"]}.
    return QJsonDocument(QJsonObject{{QStringLiteral("addLibraries"), paths}})
        .toJson(QJsonDocument::Compact);
}

std::optional<HostRequest> HostRequest::decode(const QByteArray &bytes) {
    // The JSON reader would take bytes that are not UTF-8 for others.
    if (!isValidUTF8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        return std::nullopt;
    }
    const std::optional<QJsonObject> object = objectOf(bytes);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue paths = object->value(QStringLiteral("addLibraries"));
    // A missing key gives an undefined value, which is not an array, so the request is refused; an
    // empty array is a valid request that names no libraries.
    if (!paths.isArray()) {
        return std::nullopt;
    }
    HostRequest request;
    for (const QJsonValue &path : paths.toArray()) {
        // An escaped lone surrogate is no character of any path.
        if (!path.isString() || !path.toString().isValidUtf16()) {
            // One bad entry refuses the whole request; no part of it is ever returned.
            return std::nullopt;
        }
        request.libraries.push_back(pathOf(path.toString()));
    }
    return request;
}

std::optional<std::string> HostRequest::refusal() const {
    // Exactly maxLibraries libraries pass; only a count above it is refused.
    if (libraries.size() > maxLibraries) {
        return "it names " + std::to_string(libraries.size()) + " libraries, and at most " +
               std::to_string(maxLibraries) + " are taken at once";
    }
    return std::nullopt;
}

std::optional<std::string> HostRequest::pathRefusalOf(const std::filesystem::path &library) {
    if (std::optional<std::string> refusal = formRefusalOf(library)) {
        return refusal;
    }
    return nameRefusalOf(library);
}

std::optional<std::string> HostRequest::refusalOf(const std::filesystem::path &library) {
    if (std::optional<std::string> refusal = formRefusalOf(library)) {
        return refusal;
    }
    // With the error_code form, a failing lookup counts as "no folder" instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(library, error)) {
        return "no library folder at " + library.string();
    }
    return nameRefusalOf(library);
}

QByteArray HostAnswer::encode() const {
    QJsonArray refusals;
    for (const Refusal &refusal : refused) {
        refusals.append(
            QJsonObject{{QStringLiteral("library"), pathText(refusal.library)},
                        {QStringLiteral("reason"), QString::fromStdString(refusal.reason)}});
    }
    QJsonObject answer{{QStringLiteral("refused"), refusals}};
    // The key is written only when the request was refused, and decode reads its absence as no
    // refusal.
    if (requestRefused) {
        answer.insert(QStringLiteral("requestRefused"), QString::fromStdString(*requestRefused));
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

std::optional<HostAnswer> HostAnswer::decode(const QByteArray &bytes) {
    const std::optional<QJsonObject> object = objectOf(bytes);
    if (!object) {
        return std::nullopt;
    }
    HostAnswer answer;
    const QJsonValue whole = object->value(QStringLiteral("requestRefused"));
    if (whole.isString()) {
        answer.requestRefused = whole.toString().toStdString();
    } else if (!whole.isUndefined()) {
        return std::nullopt;
    }
    const QJsonValue refusals = object->value(QStringLiteral("refused"));
    // A missing "refused" is an answer that refuses nothing; one that is present but is not an
    // array is unreadable.
    if (refusals.isUndefined()) {
        return answer;
    }
    if (!refusals.isArray()) {
        return std::nullopt;
    }
    for (const QJsonValue &value : refusals.toArray()) {
        // An entry that is not an object gives an empty object, so both values are undefined and
        // fail the string test below.
        const QJsonValue library = value.toObject().value(QStringLiteral("library"));
        const QJsonValue reason = value.toObject().value(QStringLiteral("reason"));
        if (!library.isString() || !reason.isString()) {
            return std::nullopt;
        }
        answer.refused.push_back({pathOf(library.toString()), reason.toString().toStdString()});
    }
    return answer;
}

HandOverOutcome HandOverOutcome::of(const HostRequest &request, bool answerTimedOut,
                                    const std::optional<QByteArray> &answer) {
    if (answerTimedOut) {
        // A host that does not answer may be hung: the user is told, whatever was asked.
        return {1,
                {request.libraries.empty()
                     ? "the running Embrik Host did not answer"
                     : "the running Embrik Host did not say whether it watches the "
                       "libraries given"}};
    }
    // When no answer bytes came, this reads as an empty HostAnswer, which gives status 0 and no
    // messages.
    const std::optional<HostAnswer> decoded = answer ? HostAnswer::decode(*answer) : HostAnswer{};
    if (!decoded) {
        return {1, {"the running Embrik Host's answer could not be read"}};
    }
    if (decoded->requestRefused) {
        return {2, {"the running Embrik Host refused the request: " + *decoded->requestRefused}};
    }
    // For example, two refused libraries give status 2 and two messages, while an empty refusal
    // list gives 0; status 1 is kept for a timeout or an unreadable answer.
    HandOverOutcome outcome{decoded->refused.empty() ? 0 : 2, {}};
    for (const HostAnswer::Refusal &refusal : decoded->refused) {
        outcome.messages.push_back("the running Embrik Host refused " + refusal.library.string() +
                                   ": " + refusal.reason);
    }
    return outcome;
}

HostArguments HostArguments::parse(const std::vector<std::string> &arguments) {
    static const tools::Option options[] = {{"--add-library", "PATH"}};
    HostArguments parsed;
    try {
        const tools::GivenArguments given = tools::parseArguments(arguments, options);
        parsed.asked = given.asked;
        if (given.asked != tools::Asked::work) {
            return parsed;
        }
        // Libraries must come as values of --add-library, so any bare word is an error, and the
        // message names the first one.
        if (!given.operands.empty()) {
            parsed.error = "takes no argument " + tools::quotedWord(given.operands.front()) +
                           "; a library follows --add-library";
            return parsed;
        }
        for (const std::string &library : given.values("--add-library")) {
            parsed.libraries.emplace_back(library);
        }
    } catch (const tools::ArgumentError &error) {
        // Any error in the arguments becomes the parse error, which runHost reports through
        // line.wrong.
        parsed.error = error.what();
    }
    return parsed;
}

} // namespace tandrel
