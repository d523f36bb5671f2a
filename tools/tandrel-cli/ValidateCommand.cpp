/*
 * Compares a library timeline's resolved edit list with an FCPXML export and prints the result as
 * text. validateCommand passes its three operands to validate, which opens a TimelineSession,
 * reads the edit list through it, checks that the reading was whole, compares the entries by the
 * timeline's name and renders the report with reportText. The report is buffered and printed only
 * after validate returns. The exit status is 0 when everything matched, 1 when differences were
 * found and 2 on any failure, whose message goes to err.
 */
#include "tools/tandrel-cli/ValidateCommand.h"

#include "core/validation/ReportTexts.h"
#include "core/validation/TimelineValidation.h"
#include "support/StandardOutput.h"
#include "tools/tandrel-cli/TimelineSession.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <sstream>

namespace tandrel::cli {

namespace {

// Two spaces between the pieces of a row.
void appendPiece(std::string &row, std::string_view piece) {
    // Every piece, the first included, gets two leading spaces, so each row comes out indented by
    // two.
    row.append("  ").append(piece);
}

} // namespace

std::string reportText(const TimelineValidator::ValidationReport &report,
                       const std::optional<std::string> &timelineName) {
    std::string text;
    text.append(ReportTexts::headline(report)).append("\n");
    text.append(report.summaryLine()).append("\n\n");

    const auto facts = ReportTexts::facts(report);
    // The widest label sets the value column: with labels of 8 and 3 bytes the width is 8, the
    // shorter label is padded with 5 spaces, and every value starts at byte 10.
    size_t labelWidth = 0;
    for (const auto &fact : facts) {
        labelWidth = std::max(labelWidth, fact.label.size());
    }
    for (size_t i = 0; i < facts.size(); ++i) {
        std::string label(facts[i].label);
        label.resize(labelWidth, ' ');
        text.append(label).append("  ").append(facts[i].value).append("\n");
        // The warning stands right under the sequence it is about.
        if (const auto warning = ReportTexts::nameWarning(report, timelineName);
            i == 0 && warning) {
            // Written only after the first fact, and indented by labelWidth + 2 so it lines up
            // with the values.
            text.append(std::string(labelWidth + 2, ' ')).append(*warning).append("\n");
        }
    }
    if (report.passed()) {
        text.append("\n").append(ReportTexts::allMatched).append("\n");
    }

    for (const auto &section : ReportTexts::sections(report)) {
        text.append("\n")
            .append(section.title)
            .append(" (" + std::to_string(section.count) + ")\n");
        if (section.kind == ReportTexts::SectionKind::mismatches) {
            // Mismatch rows are built here, and the continue skips the clip listing below.
            for (const auto &mismatch : report.mismatches) {
                std::string row;
                appendPiece(row, ReportTexts::rowName(mismatch.clipName));
                appendPiece(row, mismatch.field);
                appendPiece(row, ReportTexts::expectedAndActual(mismatch));
                if (const auto delta = ReportTexts::delta(mismatch)) {
                    appendPiece(row, *delta);
                }
                text.append(row).append("\n");
            }
            continue;
        }
        // Any section kind other than these two lists the resolver's unmatched clips.
        const auto &clips = section.kind == ReportTexts::SectionKind::unmatchedFCPXML
                                ? report.unmatchedFCPXML
                                : report.unmatchedResolver;
        for (const auto &clip : clips) {
            std::string row;
            appendPiece(row, ReportTexts::rowName(clip.name));
            if (clip.elementType) {
                appendPiece(row, *clip.elementType);
            }
            appendPiece(row, ReportTexts::timecode(clip));
            text.append(row).append("\n");
        }
    }
    return text;
}

int validate(const std::filesystem::path &library, const std::string &timeline,
             const std::filesystem::path &fcpxml, std::ostream &out, std::ostream &err) {
    try {
        TimelineSession session(library, timeline);
        const std::shared_ptr<const EditDecisionList> list =
            session.read([&](TimelineResolver &resolver) {
                return resolver.getEDL(session.timeline().collectionPK);
            });
        // A reading that failed or that a save overlapped is named before it is compared.
        session.checkReadWhole();
        const std::string &name = session.timeline().name;
        // The comparison works only on the entries, with the timeline's name.
        const auto report = TimelineValidation::againstFCPXML(fcpxml, name, list->entries());
        out << reportText(report, name);
        return report.passed() ? 0 : 1;
    } catch (const std::exception &error) {
        // Every failure, from the session, the reading check or the comparison, ends here with
        // status 2 and nothing on out.
        err << "tandrel-cli: " << shownFailure(error) << "\n";
        return 2;
    }
}

int validateCommand(const Arguments &arguments) {
    std::ostringstream report;
    // at() requires the three operands in order: library, timeline and FCPXML file.
    const int status = validate(arguments.operands.at(0), arguments.operands.at(1),
                                arguments.operands.at(2), report, std::cerr);
    // Printed in one piece once validation is over; after a failure the buffer holds nothing.
    tools::printText(report.str());
    return status;
}

} // namespace tandrel::cli
