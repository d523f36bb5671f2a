// The libraries bar: each row's status, and its remove button, shown under the pointer, that
// removes the row's own library.
#include "host/views/main/tests/HostViewsFixture.h"

#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneTooltip.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/main/LibrariesBar.h"
#include "host/views/main/LibrariesBarContent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <stdexcept>

namespace tandrel {
namespace {

using Status = LibrariesBarContent::Status;

class LibrariesBarWidget : public testing::HostViewsTest {
protected:
    // Answers the question asked before a removal with `goesAhead`, and keeps it.
    Confirmation::Ask answering() {
        return [this](QWidget *, const Confirmation &question, std::function<void(bool)> answer) {
            questions.push_back(question);
            answer(goesAhead);
        };
    }
    std::vector<Confirmation> questions;
    bool goesAhead = true;
};

TEST(LibrariesBar, StatusNameAndPlaceOfARow) {
    WatchedLibrary library = WatchedLibrary::forURL("/Volumes/Media/Show.fcpbundle");
    const std::string polled = "Changes are looked for every 2 s: the system's limit of inotify "
                               "watches is reached (fs.inotify.max_user_watches)";
    struct Case {
        const char *what;
        bool loaded;
        std::optional<std::string> error;
        std::vector<std::string> unreadable;
        std::optional<std::string> watchingNote;
        Status status;
        std::string failure;
        std::string notice;
        bool doesNotAnswer = false;
    };
    const std::string silent = "/Volumes/Media/Show.fcpbundle does not answer";
    const Case cases[] = {
        {"being read", false, std::nullopt, {}, std::nullopt, Status::reading, "", ""},
        {"failed",
         false,
         "The library database is missing.",
         {},
         std::nullopt,
         Status::failed,
         "The library database is missing.",
         ""},
        {"read", true, std::nullopt, {}, std::nullopt, Status::loaded, "", ""},
        {"read, an older error still noted: read wins",
         true,
         "Locked.",
         {},
         std::nullopt,
         Status::loaded,
         "",
         ""},
        {"read, with event databases that cannot be read",
         true,
         std::nullopt,
         {"Day 1: file is not a database", "Day 2: permission denied"},
         std::nullopt,
         Status::failed,
         "Cannot be read:\nDay 1: file is not a database\nDay 2: permission denied",
         ""},
        {"read, its changes looked for on a timer: the notice says why",
         true,
         std::nullopt,
         {},
         polled,
         Status::polled,
         "",
         polled},
        {"being read, looked for on a timer: read first",
         false,
         std::nullopt,
         {},
         polled,
         Status::reading,
         "",
         ""},
        {"looked for on a timer and unreadable: the failure first",
         true,
         std::nullopt,
         {"Day 1: permission denied"},
         polled,
         Status::failed,
         "Cannot be read:\nDay 1: permission denied",
         ""},
        {"not read yet, its folder does not answer: said in place of being read",
         false,
         std::nullopt,
         {},
         silent,
         Status::polled,
         "",
         silent,
         true},
        {"read, its folder does not answer",
         true,
         std::nullopt,
         {},
         silent,
         Status::polled,
         "",
         silent,
         true},
    };
    for (const Case &c : cases) {
        library.isLoaded = c.loaded;
        library.isMissing = false;
        library.errorMessage = c.error;
        library.unreadableDatabases = c.unreadable;
        library.watchingNote = c.watchingNote;
        library.doesNotAnswer = c.doesNotAnswer;
        EXPECT_EQ(LibrariesBarContent::status(library), c.status) << c.what;
        EXPECT_EQ(LibrariesBarContent::failure(library), c.failure) << c.what;
        EXPECT_EQ(LibrariesBarContent::notice(library), c.notice) << c.what;
    }
    EXPECT_EQ(LibrariesBarContent::removeLabel(library), "Remove Show");

    // Read before, its folder gone now (a drive not mounted): not the check of what it read,
    // but the triangle, and where it was looked for.
    library.isLoaded = true;
    library.isMissing = true;
    library.unreadableDatabases = {};
    library.watchingNote = std::nullopt;
    library.errorMessage = WatchedLibrary::cannotBeFound(library.url);
    EXPECT_EQ(LibrariesBarContent::status(library), Status::failed);
    EXPECT_EQ(LibrariesBarContent::failure(library), *library.errorMessage);
    EXPECT_NE(LibrariesBarContent::failure(library).find("Cannot be found at"), std::string::npos);
}

void hover(QWidget *widget, bool inside) {
    if (inside) {
        const QPointF at(1, 1);
        QEnterEvent enter(at, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

std::vector<std::string> names(const LibrariesBar &bar) {
    std::vector<std::string> names;
    for (const LibraryRow *row : bar.rows()) {
        names.push_back(row->nameLabel()->text().toStdString());
    }
    return names;
}

TEST_F(LibrariesBarWidget, TheRemoveButtonShowsOnlyUnderThePointerAndRemovesThatLibrary) {
    state().start();
    LibrariesBar bar(state(), answering());
    bar.resize(300, 200);
    bar.show();
    state().addLibrary(solo_);
    state().addLibrary(pair_);
    ASSERT_EQ(bar.rows().size(), 2u);
    LibraryRow *pair = bar.rows()[1];
    EXPECT_EQ(pair->status(), Status::reading);
    platform::MainQueue::runPending();
    // The rows stay as the loads finish, and turn to checks.
    ASSERT_EQ(bar.rows().size(), 2u);
    EXPECT_EQ(bar.rows()[1], pair);
    EXPECT_EQ(pair->status(), Status::loaded);

    EXPECT_FALSE(pair->removeButton()->isVisible());
    hover(pair, true);
    EXPECT_TRUE(pair->removeButton()->isVisible());
    EXPECT_FALSE(bar.rows()[0]->removeButton()->isVisible());
    EXPECT_EQ(pair->removeButton()->accessibleName(), "Remove Pair");
    hover(pair, false);
    EXPECT_FALSE(pair->removeButton()->isVisible());

    // The first row's button asks first, saying that the burn-in of the timeline it serves
    // stops; cancelled, nothing goes.
    state().setActiveTimeline(timelineID("Reel"));
    LibraryRow *solo = bar.rows()[0];
    hover(solo, true);
    goesAhead = false;
    solo->removeButton()->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Remove \u201CSolo\u201D?"));
    EXPECT_EQ(questions[0].action, QStringLiteral("Remove"));
    EXPECT_TRUE(questions[0].message.startsWith(QStringLiteral(
        "The burn-in of \u201CSolo\u201D stops: its timeline \u201CReel\u201D is no longer "
        "served")))
        << questions[0].message.toStdString();
    EXPECT_EQ(state().watchedLibraries().size(), 2u);
    // The other library serves nothing: its question says only that watching it stops.
    hover(solo, false);
    hover(bar.rows()[1], true);
    bar.rows()[1]->removeButton()->click();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[1].message.startsWith(
        QStringLiteral("Watching it stops: its timelines leave the list.")))
        << questions[1].message.toStdString();
    hover(bar.rows()[1], false);

    // Confirmed, it removes the first library; the other moves up. Its bookmark and the
    // choice of its timeline go in one write of the settings.
    goesAhead = true;
    const int saves = defaults->saves;
    hover(solo, true);
    solo->removeButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(state().watchedLibraries().size(), 1u);
    EXPECT_EQ(state().watchedLibraries()[0].name, "Pair");
    EXPECT_EQ(names(bar), std::vector<std::string>{"Pair"});
    EXPECT_EQ(defaults->saves - saves, 1);
    // The two libraries added in one task stored their bookmarks in one write.
    EXPECT_EQ(defaults->writes[AppState::watchedLibraryBookmarksKey], 2);
    EXPECT_TRUE(defaults->dictionary(AppState::activeTimelineKey)->empty());
}

// Libraries added keep the rows there are (the same widgets, with their hover and keyboard),
// and a hundred added in one task make a row each, once: the bar never builds its rows again
// for each library added.
TEST_F(LibrariesBarWidget, LibrariesAddedKeepTheRowsThereAreAndAreEachBuiltOnce) {
    loaded({solo_, pair_});
    LibrariesBar bar(state());
    bar.resize(300, 200);
    bar.show();
    const std::vector<LibraryRow *> before = bar.rows();
    ASSERT_EQ(before.size(), 2u);
    testing::ScratchFolder more;
    for (int i = 0; i < 100; ++i) {
        state().addLibrary(more / ("Added " + std::to_string(i) + ".fcpbundle"));
    }
    platform::MainQueue::runPending();
    const std::vector<LibraryRow *> after = bar.rows();
    ASSERT_EQ(after.size(), 102u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    // No row was built to be thrown away.
    EXPECT_EQ(bar.findChildren<LibraryRow *>().size(), 102);
}

// From the keyboard a row is a Tab stop that shows its remove button while it has the
// keyboard; Delete, once the row's ring shows, asks to remove its library, and the keyboard
// goes to the row in its place. The button itself is the mouse's: no Space reaches it.
TEST_F(LibrariesBarWidget, TheKeyboardRemovesTheRowItIsOnAndStaysInTheBar) {
    loaded({solo_, pair_});
    LibrariesBar bar(state(), answering());
    bar.resize(300, 200);
    bar.show();
    QApplication::setActiveWindow(&bar);
    ASSERT_EQ(bar.rows().size(), 2u);
    LibraryRow *solo = bar.rows()[0];
    EXPECT_EQ(solo->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(solo->removeButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(solo->accessibleName(), QStringLiteral("Solo"));
    solo->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(solo->removeButton()->isVisible());
    EXPECT_FALSE(bar.rows()[1]->removeButton()->isVisible());

    // Given the keyboard by no key of the user's, the row shows no ring: Delete asks nothing
    // and removes nothing, and brings the ring.
    EXPECT_FALSE(corvane::CorvaneFocusRing::isShownAround(solo));
    QTest::keyClick(solo, Qt::Key_Delete);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(bar.rows().size(), 2u);
    EXPECT_TRUE(corvane::CorvaneFocusRing::isShownAround(solo));

    QTest::keyClick(solo, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(names(bar), std::vector<std::string>{"Pair"});
    ASSERT_EQ(bar.rows().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), bar.rows()[0]);
    EXPECT_TRUE(bar.rows()[0]->removeButton()->isVisible());
    // Leaving the row puts the button away again.
    bar.rows()[0]->clearFocus();
    EXPECT_FALSE(bar.rows()[0]->removeButton()->isVisible());
}

// Two libraries of one name, in two folders: each row says which folder it is in, so that
// the user can tell which to remove; a library of a name of its own shows its name alone.
TEST_F(LibrariesBarWidget, TwoLibrariesOfOneNameShowTheFolderEachIsIn) {
    testing::ScratchFolder elsewhere;
    const std::filesystem::path otherSolo = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Solo", {{"Reel", 1}}), elsewhere.path());
    loaded({solo_, pair_, otherSolo});
    LibrariesBar bar(state());
    bar.resize(300, 200);
    bar.show();
    ASSERT_EQ(names(bar), (std::vector<std::string>{"Solo", "Pair", "Solo"}));
    const std::vector<LibraryRow *> rows = bar.rows();
    EXPECT_TRUE(rows[0]->folderLabel()->isVisible());
    EXPECT_TRUE(rows[2]->folderLabel()->isVisible());
    EXPECT_FALSE(rows[1]->folderLabel()->isVisible());
    EXPECT_EQ(rows[0]->folderLabel()->text().toStdString(), solo_.parent_path().string());
    EXPECT_EQ(rows[2]->folderLabel()->text().toStdString(), otherSolo.parent_path().string());
    // Once the other goes, the name is its own again.
    state().removeLibrary(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bar.rows()[0]->folderLabel()->isVisible());
}

TEST_F(LibrariesBarWidget, AFailedReadShowsTheTriangleAndALongNameKeepsTheIconInView) {
    services.scanLibrary = [](const std::filesystem::path &) -> FCPLibrary {
        throw std::runtime_error("The library database is missing.");
    };
    state().start();
    LibrariesBar bar(state());
    bar.resize(260, 100);
    bar.show();
    const std::filesystem::path missing =
        data.path() / (std::string(120, 'N') + " Missing.fcpbundle");
    state().addLibrary(missing);
    platform::MainQueue::runPending();
    ASSERT_EQ(bar.rows().size(), 1u);
    LibraryRow *row = bar.rows()[0];
    EXPECT_EQ(row->status(), Status::failed);
    // The new icon is laid out and shown as the event loop comes round.
    QCoreApplication::processEvents();
    // Shortened in the middle: its start and its end stay.
    EXPECT_TRUE(row->nameLabel()->isElided());
    EXPECT_TRUE(row->nameLabel()->shownText().startsWith(QStringLiteral("NNN")));
    EXPECT_TRUE(row->nameLabel()->shownText().endsWith(QStringLiteral("Missing")));
    EXPECT_LT(row->nameLabel()->geometry().right(), row->statusIcon()->geometry().left());
    EXPECT_LE(row->statusIcon()->geometry().right(), row->contentsRect().right());
}

// A library whose folder is past the system's limits of file watching: the watcher's note
// reaches its row, which shows the notice in place of the check, and tells why under the
// pointer.
TEST_F(LibrariesBarWidget, ALibraryLookedAtOnATimerShowsTheNoticeAndWhy) {
    streams.limitations[solo_] = "the system's limit of inotify watches is reached";
    state().start();
    LibrariesBar bar(state());
    bar.resize(300, 100);
    bar.show();
    state().addLibrary(solo_);
    platform::MainQueue::runPending();
    ASSERT_EQ(state().watchedLibraries().size(), 1u);
    const std::string note =
        "Changes are looked for every 2 s: the system's limit of inotify watches is reached";
    EXPECT_EQ(state().watchedLibraries()[0].watchingNote, note);
    LibraryRow *row = bar.rows()[0];
    EXPECT_EQ(row->status(), Status::polled);
    const auto *tooltip = row->statusIcon()->findChild<corvane::CorvaneTooltipModifier *>();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->text().toStdString(), note);

    // A later read keeps the note: it is the watcher's, not the read's.
    state().refreshNow();
    platform::MainQueue::runPending();
    EXPECT_EQ(bar.rows()[0]->status(), Status::polled);
}

} // namespace
} // namespace tandrel
