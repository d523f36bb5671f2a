/*
 * Builds and runs a window-modal dialog that sends the user's feedback. It has a header, a
 * scrolling form of rounded cards (the text and reply address, an optional screenshot, the facts
 * sent along, a status) and a footer with Cancel and send. The widgets write into a
 * FeedbackSheetModel, and refresh() copies the model back into the send button and the status
 * section. Outside work goes through Services, a set of functions passed in, which standard() ties
 * to FeedbackService, a window capture and a timer. A send runs senden(), then sendEnded() with
 * the result, then after a pause closes the sheet unless the user already has.
 */
#include "host/views/feedback/FeedbackSheet.h"

#include "designkit/Color.h"
#include "designkit/CorvaneButton.h"
#include "designkit/CorvaneDesign.h"
#include "designkit/CorvaneDivider.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneReadingOrder.h"
#include "designkit/CorvaneScrollArea.h"
#include "designkit/CorvaneScrollIndicators.h"
#include "designkit/CorvaneSymbolView.h"
#include "designkit/CorvaneToggle.h"
#include "designkit/Fonts.h"
#include "designkit/Painting.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tandrel {

using namespace corvane;

namespace {

namespace Spacing = CorvaneDesign::Spacing;

// The platform text styles the form is drawn in, in the kit's face.
namespace TextStyle {
// A size and weight handed to corvaneFont by fontOf.
struct Style {
    double size;
    CorvaneFontWeight weight;
};
constexpr Style title2{20, CorvaneFontWeight::regular};
constexpr Style headline{15, CorvaneFontWeight::demiBold};
constexpr Style sectionHeader{13, CorvaneFontWeight::demiBold};
constexpr Style body{13, CorvaneFontWeight::regular};
// Same values as body, under its own name.
constexpr Style callout{13, CorvaneFontWeight::regular};
constexpr Style caption{12, CorvaneFontWeight::regular};
constexpr Style caption2{11, CorvaneFontWeight::regular};
} // namespace TextStyle

// The framework's default padding around the header and the footer.
constexpr int barPadding = 16;
// The text editor's fixed height.
constexpr int editorMinimumHeight = 140;
// The bounding height the preview fits its image into.
constexpr double previewMaximumHeight = 160;
constexpr double previewCornerRadius = 6;
constexpr double cardCornerRadius = 8;

QFont fontOf(TextStyle::Style style) {
    return corvaneFont(style.size, style.weight);
}

// Plain text, so a value shown here is never read as markup; without a colour, the label keeps the
// inherited foreground.
QLabel *label(const QString &text, TextStyle::Style style,
              const std::optional<QColor> &colour = std::nullopt) {
    auto *view = new QLabel(text);
    view->setTextFormat(Qt::PlainText);
    view->setFont(fontOf(style));
    if (colour) {
        corvaneForeground(view, *colour);
    }
    return view;
}

QLabel *secondary(const QString &text, TextStyle::Style style) {
    return label(text, style, Color::corvaneTextSecondary());
}

// Alpha is written as a fraction with three decimals: a colour of 30% opacity gives "0.300".
QString cssColour(const QColor &colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

// A field outlined by a hairline in the secondary colour.
QString outlinedField(const char *type, int padding) {
    // type is the style-sheet selector, such as "QLineEdit", and padding is in pixels.
    return QStringLiteral("%1 { border: 1px solid %2; border-radius: 5px; padding: %3px; }")
        .arg(QLatin1String(type), cssColour(withOpacity(Color::corvaneTextSecondary(), 0.3)))
        .arg(padding);
}

// A group of the form: a faintly filled rounded card.
class FormCard : public QWidget {
public:
    // Margins and spacing come from the kit; callers add their rows through content().
    FormCard() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(Spacing::comfortable, Spacing::comfortable,
                                    Spacing::comfortable, Spacing::comfortable);
        layout_->setSpacing(Spacing::standard);
    }
    QVBoxLayout *content() const { return layout_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stroked inside the rectangle, so the outline lies within the widget and isn't cut at its
        // edge.
        fillRounded(painter, rect(), cardCornerRadius, Color::corvaneCardFill());
        strokeRoundedInside(painter, rect(), cardCornerRadius, Color::corvaneDivider());
    }

private:
    QVBoxLayout *layout_;
};

// A section of the form: its title, when it has one, over its card.
QWidget *section(const QString &title, FormCard *card) {
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::tight + 2);
    // The status section passes no title, so it is the card alone.
    if (!title.isEmpty()) {
        auto *header = secondary(title, TextStyle::sectionHeader);
        header->setContentsMargins(Spacing::tight, 0, 0, 0);
        layout->addWidget(header);
    }
    layout->addWidget(card);
    return view;
}

// Text that wraps at word boundaries and, for words longer than a line (a server's answer),
// anywhere, so that nothing is clipped.
class WrappingText : public QWidget {
public:
    WrappingText() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return text_; }
    void setText(const QString &text) {
        // Always relays out, even for the same text.
        text_ = text;
        // Drawn by hand, so readers of the screen learn it here.
        setAccessibleName(text);
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // A fresh layout per call; nothing is cached between calls.
    int heightForWidth(int width) const override {
        QTextLayout layout;
        return static_cast<int>(std::ceil(layOut(layout, width)));
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    // At least 48 wide and one line high.
    QSize minimumSizeHint() const override { return {48, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(foregroundOf(this));
        QTextLayout layout;
        layOut(layout, width());
        layout.draw(&painter, QPointF(0, 0));
    }

private:
    // Lays the text out in lines of `width` and answers their total height.
    double layOut(QTextLayout &layout, int width) const {
        layout.setText(text_);
        layout.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Unlike WrappingLabel, no leading is added between lines; a width under 1 is laid out at
        // 1.
        double y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    QString text_;
};

// The attached screenshot, scaled to fit the row and at most 160 points high, centred, with
// rounded corners.
class ScreenshotPreview : public QWidget {
public:
    // Fixed vertically but with height-for-width, so a layout gives it exactly heightForWidth of
    // its width.
    ScreenshotPreview() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setImage(QImage image) {
        image_ = std::move(image);
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // A 1600 by 900 image at a width of 240 fits as 240 by 135, so the height is 135; with no
    // image it is 0.
    int heightForWidth(int width) const override {
        return static_cast<int>(std::floor(fitted(QSizeF(width, previewMaximumHeight)).height()));
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (image_.isNull()) {
            return;
        }
        // Fitted to the actual size and centred, so extra room on either axis is split evenly.
        const QSizeF size = fitted(QSizeF(width(), height()));
        const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2,
                            size.width(), size.height());
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath rounded;
        rounded.addRoundedRect(target, previewCornerRadius, previewCornerRadius);
        // The image is drawn inside the rounded clip, so its corners are cut round.
        painter.setClipPath(rounded);
        painter.drawImage(target, image_);
        // A dark window on the dark form needs its edge drawn.
        painter.setClipping(false);
        strokeRoundedInside(painter, target, previewCornerRadius, Color::corvaneDivider());
    }

private:
    // The image's size scaled to fit `bounds`, its proportions kept.
    QSizeF fitted(const QSizeF &bounds) const {
        if (image_.isNull()) {
            return {};
        }
        // KeepAspectRatio scales up as well as down: 100 by 50 in 240 by 160 becomes 240 by 120.
        return QSizeF(image_.size()).scaled(bounds, Qt::KeepAspectRatio);
    }

    QImage image_;
};

// One label and value row of the facts that go along.
QWidget *factRow(const QString &title, const QString &value, const char *name) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::comfortable);
    layout->addWidget(label(title, TextStyle::body));
    // The stretch between them puts the value at the row's right end.
    layout->addStretch(1);
    auto *shown = secondary(value, TextStyle::body);
    // The value label carries name, so it can be found with findChild.
    shown->setObjectName(QLatin1String(name));
    layout->addWidget(shown);
    return row;
}

} // namespace

// Each service is a lambda. The window is held through a QPointer, so a capture after it is gone
// gets nullptr and captureWindowPNG answers nullopt.
FeedbackSheet::Services FeedbackSheet::Services::standard(QWidget *window) {
    return {
        .send =
            [](FeedbackPayload payload, QObject *context,
               std::function<void(const SendResult &)> done) {
                // Send goes to the shared service with the sheet as context and the callback that
                // reports the result.
                FeedbackService::shared().send(std::move(payload), context, std::move(done));
            },
        .diagnose =
            [](const QString &appStateSummary) {
                // Turns the app-state summary text into the diagnosis the model puts in the
                // payload.
                return FeedbackService::shared().sammeleDiagnose(appStateSummary);
            },
        .identity =
            [] {
                // The sender's login name and the app and system versions, shown in the facts
                // section and loaded into the model.
                return FeedbackSheetModel::Identity{FeedbackService::loginName(),
                                                    FeedbackService::appVersion(),
                                                    FeedbackService::osVersion()};
            },
        .captureWindowPNG =
            [window = QPointer<QWidget>(window)] {
                return FeedbackSheet::captureWindowPNG(window.data());
            },
        .waitToClose =
            [](QObject *context, std::function<void()> then) {
                // The sheet passed as context cancels the timer if it is destroyed first.
                QTimer::singleShot(resultPause, context, std::move(then));
            },
    };
}

FeedbackSheet *FeedbackSheet::present(QWidget *window, const AppState &appState,
                                      const QString &herkunft) {
    // The sheet deletes itself once closed and open() returns at once, so the returned pointer
    // lasts only while the sheet is open.
    auto *sheet = new FeedbackSheet(appState, window, herkunft);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

FeedbackSheet::FeedbackSheet(const AppState &appState, QWidget *window, const QString &herkunft)
    : FeedbackSheet(appState, Services::standard(window), herkunft, window) {}

FeedbackSheet::FeedbackSheet(const AppState &appState, Services services, const QString &herkunft,
                             QWidget *parent)
    : QDialog(parent), appState_(&appState), services_(std::move(services)), model_(herkunft) {
    setWindowTitle(QStringLiteral("Send Feedback"));
    // Window-modal: it blocks input to its parent window only.
    setWindowModality(Qt::WindowModal);
    corvane::CorvaneFocusRing::install();
    // A fixed size; the form scrolls within it.
    setFixedSize(sheetWidth, sheetHeight);
    if (services_.identity) {
        // Loaded before the form is built, since makeDiagnosticsSection reads the identity from
        // the model; without an identity service, the model keeps what it has.
        model_.laden(services_.identity());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Building the form sets the member pointers refresh() uses, so it comes before the refresh at
    // the end.
    layout->addWidget(makeHeader());
    layout->addWidget(new CorvaneDivider(0));
    layout->addWidget(makeForm(), 1);
    layout->addWidget(new CorvaneDivider(0));
    layout->addWidget(makeFooter());

    // Closed with the desktop's Close keys (Ctrl+W) as any window, Esc as any dialog.
    auto *close = new QAction(QStringLiteral("Close"), this);
    // The platform's Close bindings, with Ctrl+W put first when they lack it; as a window
    // shortcut, it works from any child of the sheet.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!keys.contains(QKeySequence(QStringLiteral("Ctrl+W")))) {
        keys.prepend(QKeySequence(QStringLiteral("Ctrl+W")));
    }
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    // reject() ends in done(), which marks the sheet closed.
    connect(close, &QAction::triggered, this, &QDialog::reject);
    addAction(close);

    // The cursor starts in the feedback text.
    textEditor_->setFocus();
    // Sets the send button's title and state, and the status section's visibility, from the start.
    refresh();
}

FeedbackSheet::~FeedbackSheet() = default;

QWidget *FeedbackSheet::makeHeader() {
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    row->setSpacing(Spacing::standard);

    auto *symbol = new CorvaneSymbolView(QStringLiteral("envelope.badge"), TextStyle::title2.size);
    corvaneForeground(symbol, Color::corvaneAccent());
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Feedback for Ostrevale"), TextStyle::headline));
    titles->addWidget(
        secondary(QStringLiteral("Goes straight through \u2014 nothing to copy and paste."),
                  TextStyle::caption));
    row->addLayout(titles);
    row->addStretch(1);
    return header;
}

QWidget *FeedbackSheet::makeForm() {
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(barPadding, Spacing::generous, barPadding - Spacing::tight,
                               Spacing::generous);
    layout->setSpacing(Spacing::generous + 2);
    layout->addWidget(makeFeedbackSection());
    layout->addWidget(makeScreenshotSection());
    layout->addWidget(makeDiagnosticsSection());
    layout->addWidget(makeStatusSection());
    layout->addStretch(1);

    // The scroll area takes the form and is what the sheet's layout gets; revealLater scrolls it.
    scrollArea_ = new corvane::CorvaneScrollArea(form);
    scrollArea_->setObjectName(QStringLiteral("form"));
    // The scroll bar always takes its room, so the form's width doesn't change when it starts to
    // scroll.
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return scrollArea_;
}

QWidget *FeedbackSheet::makeFeedbackSection() {
    auto *card = new FormCard;

    textEditor_ = new QPlainTextEdit;
    textEditor_->setObjectName(QStringLiteral("feedbackText"));
    textEditor_->setFont(fontOf(TextStyle::body));
    // The form scrolls, so the editor keeps to its least height rather than its roomy default.
    textEditor_->setFixedHeight(editorMinimumHeight);
    // Tab moves focus out of the editor instead of typing a tab.
    textEditor_->setTabChangesFocus(true);
    textEditor_->setStyleSheet(outlinedField("QPlainTextEdit", 5));
    corvane::corvaneScrollIndicators(textEditor_);
    // Each edit goes to the model and refreshes, so the send button follows canSend().
    connect(textEditor_, &QPlainTextEdit::textChanged, this, [this] {
        model_.setText(textEditor_->toPlainText());
        refresh();
    });
    card->content()->addWidget(textEditor_);

    auto *hint =
        secondary(QStringLiteral("What's not working / what would be cool / where are you stuck?"),
                  TextStyle::caption);
    hint->setWordWrap(true);
    card->content()->addWidget(hint);

    auto *reply = new QHBoxLayout;
    reply->setSpacing(Spacing::standard);
    reply->addWidget(secondary(QStringLiteral("Reply goes to:"), TextStyle::caption));
    emailField_ = new QLineEdit;
    emailField_->setObjectName(QStringLiteral("submitterEmail"));
    emailField_->setFont(fontOf(TextStyle::caption));
    emailField_->setPlaceholderText(QStringLiteral("name@example.com (optional)"));
    emailField_->setStyleSheet(outlinedField("QLineEdit", 3));
    // The address only goes to the model; nothing is refreshed here.
    connect(emailField_, &QLineEdit::textChanged, this,
            [this](const QString &address) { model_.setSubmitterEmail(address); });
    reply->addWidget(emailField_, 1);
    card->content()->addLayout(reply);

    return section(QStringLiteral("Your Feedback"), card);
}

QWidget *FeedbackSheet::makeScreenshotSection() {
    auto *card = new FormCard;

    screenshotSwitch_ = new QCheckBox(QStringLiteral("Include current screenshot"));
    screenshotSwitch_->setObjectName(QStringLiteral("includeScreenshot"));
    screenshotSwitch_->setFont(fontOf(TextStyle::body));
    corvane::corvaneToggle(screenshotSwitch_);
    connect(screenshotSwitch_, &QCheckBox::toggled, this, &FeedbackSheet::screenshotSwitched);
    card->content()->addWidget(screenshotSwitch_);

    auto *preview = new ScreenshotPreview;
    // Kept as a plain QWidget pointer in the sheet; screenshotSwitched casts it back to
    // ScreenshotPreview to set the image.
    preview->setObjectName(QStringLiteral("screenshotPreview"));
    screenshotPreview_ = preview;
    card->content()->addWidget(screenshotPreview_);
    screenshotSize_ = secondary(QString(), TextStyle::caption2);
    screenshotSize_->setObjectName(QStringLiteral("screenshotSize"));
    card->content()->addWidget(screenshotSize_);
    screenshotPending_ =
        secondary(QStringLiteral("Generating screenshot\u2026"), TextStyle::caption);
    screenshotPending_->setObjectName(QStringLiteral("screenshotPending"));
    card->content()->addWidget(screenshotPending_);
    // All three stay hidden until the switch is first turned on.
    for (QWidget *view : {screenshotPreview_, static_cast<QWidget *>(screenshotSize_),
                          static_cast<QWidget *>(screenshotPending_)}) {
        view->hide();
    }

    return section(QStringLiteral("Optional"), card);
}

QWidget *FeedbackSheet::makeDiagnosticsSection() {
    auto *card = new FormCard;
    const FeedbackSheetModel::Identity &identity = model_.identity();
    card->content()->addWidget(factRow(QStringLiteral("Sender"), identity.userName, "sender"));
    card->content()->addWidget(
        factRow(QStringLiteral("App Version"), identity.appVersion, "appVersion"));
    // The system row takes its title from osName().
    card->content()->addWidget(factRow(FeedbackService::osName(), identity.osVersion, "osVersion"));
    card->content()->addWidget(factRow(QStringLiteral("Area"), model_.herkunft(), "area"));

    auto *note = secondary(QStringLiteral("Also included: number of loaded libraries, active "
                                          "timeline/preset. No personal data beyond the email "
                                          "shown above."),
                           TextStyle::caption2);
    note->setWordWrap(true);
    card->content()->addWidget(note);

    return section(QStringLiteral("Sent automatically (for diagnostics)"), card);
}

QWidget *FeedbackSheet::makeStatusSection() {
    auto *card = new FormCard;
    auto *row = new QHBoxLayout;
    row->setSpacing(Spacing::standard);
    // No symbol until refresh sets one from a status.
    statusSymbol_ = new CorvaneSymbolView(QString(), TextStyle::callout.size);
    statusSymbol_->setObjectName(QStringLiteral("statusSymbol"));
    row->addWidget(statusSymbol_, 0, Qt::AlignTop);
    auto *text = new WrappingText;
    text->setObjectName(QStringLiteral("statusText"));
    text->setFont(fontOf(TextStyle::callout));
    // refresh casts statusText_ back to WrappingText.
    statusText_ = text;
    row->addWidget(statusText_, 1);
    card->content()->addLayout(row);

    // Hidden until the model has a status; refresh() shows it.
    statusSection_ = section(QString(), card);
    statusSection_->setObjectName(QStringLiteral("statusSection"));
    statusSection_->hide();
    return statusSection_;
}

QWidget *FeedbackSheet::makeFooter() {
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(barPadding, barPadding, barPadding, barPadding);

    auto *cancel = new CorvaneButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    row->addStretch(1);

    // Its title comes from refresh().
    sendButton_ = new CorvaneButton(QString(), CorvaneButtonStyle{.isActive = true});
    sendButton_->setObjectName(QStringLiteral("sendButton"));
    connect(sendButton_, &QAbstractButton::clicked, this, &FeedbackSheet::senden);
    row->addWidget(sendButton_);
    return footer;
}

void FeedbackSheet::screenshotSwitched(bool on) {
    // The capture function goes to the model, and the bytes shown afterwards are the model's
    // screenshotData.
    model_.setScreenshotMitschicken(on, services_.captureWindowPNG);
    const std::optional<QByteArray> &data = model_.screenshotData();
    // No data, or bytes QImage cannot decode, give a null image.
    const QImage image = data ? QImage::fromData(*data) : QImage();
    static_cast<ScreenshotPreview *>(screenshotPreview_)->setImage(image);
    if (data) {
        // Rewritten only when there is data.
        screenshotSize_->setText(QStringLiteral("Size: ") +
                                 FeedbackSheetModel::formatBytes(data->size()));
    }
    // Bytes that are no picture are still sent; the line then waits as for a capture.
    screenshotPreview_->setVisible(on && !image.isNull());
    screenshotSize_->setVisible(on && !image.isNull());
    screenshotPending_->setVisible(on && image.isNull());
    if (on) {
        // On turning on, whichever line is now visible, size or pending, is scrolled into view.
        revealLater(image.isNull() ? screenshotPending_ : screenshotSize_);
    }
}

void FeedbackSheet::revealLater(QWidget *view) {
    // Once the form is laid out with it (a height that follows the width takes more than one
    // pass), scrolled to wherever it is.
    QTimer::singleShot(0, this, [this, view] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scrollArea_->ensureWidgetVisible(view);
    });
}

void FeedbackSheet::senden() {
    // Also stops a Return pressed while sending is not possible.
    if (!model_.canSend()) {
        return;
    }
    const AppStateSummary summary =
        appState_ ? FeedbackSheetModel::summary(*appState_) : AppStateSummary{};
    // The model builds the payload around a diagnosis of the app-state summary; the refresh that
    // follows shows the model's state after beginSend.
    FeedbackPayload payload = model_.beginSend(services_.diagnose(summary.text()));
    refresh();
    services_.send(std::move(payload), this,
                   [this](const SendResult &result) { sendEnded(result); });
}

void FeedbackSheet::sendEnded(const SendResult &result) {
    // The model takes the result, and refresh shows it in the status section.
    model_.showResult(result);
    refresh();
    // Scrolled so the new status is in view.
    revealLater(statusSection_);
    // After the pause set by waitToClose, which is resultPause in the standard services, the sheet
    // closes itself.
    services_.waitToClose(this, [this] {
        // A sheet the user closed meanwhile stays closed.
        if (!closed_) {
            accept();
        }
        // finishSend runs whether or not the sheet was still open.
        model_.finishSend();
    });
}

void FeedbackSheet::refresh() {
    // Title and enabled state come from the model each time.
    sendButton_->setText(model_.sendButtonTitle());
    sendButton_->setEnabled(model_.canSend());
    const std::optional<FeedbackStatus> &status = model_.status();
    if (status) {
        static_cast<WrappingText *>(statusText_)->setText(status->text);
        statusSymbol_->setSymbol(FeedbackSheetModel::statusSymbol(*status));
        // Green for a good result, orange otherwise.
        corvaneForeground(statusSymbol_, status->ok ? Color::green() : Color::orange());
    }
    // The section shows exactly while the model has a status.
    statusSection_->setVisible(status.has_value());
}

// Every accept and reject passes here, so closed_ records any close before the delayed close after
// sending.
void FeedbackSheet::done(int result) {
    closed_ = true;
    QDialog::done(result);
}

void FeedbackSheet::keyPressEvent(QKeyEvent *event) {
    // Return and Enter both count. The keypad modifier is masked off so keypad Enter qualifies,
    // while Return with any other modifier goes on to QDialog.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Return sends, as the default button of the sheet; a disabled send swallows it.
    if (isReturn && modifiers == Qt::NoModifier) {
        senden();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<QByteArray> FeedbackSheet::captureWindowPNG(QWidget *widget) {
    if (widget == nullptr) {
        return std::nullopt;
    }
    QWidget *window = widget->window();
    // A window with no area yields no picture.
    if (window->width() <= 0 || window->height() <= 0) {
        return std::nullopt;
    }
    // grab() renders the whole top-level window, not just the given widget.
    const QPixmap picture = window->grab();
    if (picture.isNull()) {
        return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    // Encoded as PNG into memory; a buffer that won't open or a failed encoding yields nullopt.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return png;
}

bool FeedbackSheet::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab follow the kit's reading order of the sheet.
    return corvane::CorvaneReadingOrder::focusNext(this, next);
}

} // namespace tandrel
