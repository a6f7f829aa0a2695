// The modal dialogs that show a finished component job or scenario diagnosis, and the dark dialog of
// their technical details.
#include "ui/diagnosis/result_dialogs.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "diagnostics/components/summaries.h"
#include "runs/reports.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {
namespace {

const QString LISTING_STYLE = QStringLiteral(
    "QTextEdit { background-color: #f8f9fa; border: 1px solid #e9ecef; border-radius: 8px; padding: 12px; "
    "font-family: 'Consolas', 'Monaco', monospace; font-size: 11px; color: #212529; line-height: 1.4; }");
const QString SUMMARY_STYLE = QStringLiteral(
    "QTextEdit { background-color: #f8f9fa; border: 1px solid #e9ecef; border-radius: 8px; padding: 12px; "
    "font-family: 'Segoe UI', monospace; font-size: 12px; color: #212529; line-height: 1.4; }");
const QString TECHNICAL_STYLE = QStringLiteral(
    "QTextEdit { background-color: #1e1e1e; border: 1px solid #333; border-radius: 8px; padding: 12px; "
    "font-family: 'Consolas', 'Monaco', monospace; font-size: 11px; color: #f0f0f0; line-height: 1.3; }");

// Texts from the machine never reach a label as markup.
QLabel* plain_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    // Qt's default text format guesses from the content whether it is rich text, so a device name
    // that looks like a tag would be rendered instead of shown.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QLabel* heading(const QString& text) {
    auto* label = plain_label(text, QStringLiteral("color: %1; margin-bottom: 10px;").arg(BLUE));
    QFont font(UI_FONT, 14);
    font.setBold(true);
    label->setFont(font);
    label->setObjectName(QStringLiteral("resultHeading"));
    return label;
}

QLabel* note(const QString& text) {
    return plain_label(text, QStringLiteral("color: #666; font-size: 12px; margin-bottom: 10px;"));
}

QTextEdit* view(const QString& style, const QString& object_name, const QString& spoken_name);

// The frame of the two listing dialogs: title, sizes and heading.
QVBoxLayout* listing_dialog(QDialog& dialog, const QString& title) {
    dialog.setModal(true);
    dialog.setWindowTitle(title + QStringLiteral(" - Results"));
    dialog.setMinimumSize(700, 500);
    dialog.resize(800, 600);
    // Constructing the layout with the dialog installs it there, so widgets added to it become the
    // dialog's children and are deleted with it; the callers keep the dialog on the stack and
    // delete nothing themselves.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(heading(title));
    return layout;
}

QTextEdit* view(const QString& style, const QString& object_name, const QString& spoken_name) {
    auto* text = new QTextEdit;
    text->setReadOnly(true);
    // The view is a keyboard stop (the arrow keys scroll it) and has the focus when the dialog opens:
    // focused, its frame turns blue as a focused field's does, one pixel wider and the padding one less,
    // so that the text stays put.
    text->setStyleSheet(
        style +
        QStringLiteral("QTextEdit:focus { border: 2px solid %1; padding: 11px; }").arg(QLatin1String(BLUE)));
    text->setObjectName(object_name);
    text->setAccessibleName(spoken_name);
    return text;
}

// Appends the button row at the bottom, so callers add their other widgets first. extra_style goes
// into the normal rule and not into the hover rule; the button is returned for further adjustment
// by the caller.
QPushButton* add_close_button(QDialog& dialog, QVBoxLayout& layout, const QString& extra_style = {}) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    close->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; padding: 10px "
                                        "20px; border-radius: 8px; font-weight: 600; %2 } QPushButton:hover { "
                                        "background-color: %3; }")
                             .arg(BLUE, extra_style, BLUE_HOVER));
    // Enter closes the dialog wherever the focus is (a focused button answers Enter itself).
    close->setDefault(true);
    // accept ends the dialog's exec loop, which lets the show method that opened it return.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(close);
    layout.addLayout(row);
    return close;
}

// A label whose press anywhere, or Enter or Space while it has the focus, opens the technical details.
class DetailsLink : public QLabel {
  public:
    // The label is rich text here, unlike those of plain_label, so the text is escaped before it
    // goes into the anchor. The anchor gives only the look: its "#" target is not followed, since
    // the event handlers below call open themselves.
    DetailsLink(const QString& text, std::function<void()> open) : open_(std::move(open)) {
        setText(QStringLiteral("<a href='#' style='color: #0053b3; text-decoration: none;'>%1</a>").arg(text.toHtmlEscaped()));
        // The border is there all along, so that the focus only colours it.
        setStyleSheet(QStringLiteral("QLabel { font-size: 11px; margin: 5px 0px; padding: 1px 3px;"
                                     " border: 2px solid transparent; border-radius: 4px; }"
                                     "QLabel:focus { border-color: %1; }")
                          .arg(QLatin1String(FOCUS_RING)));
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the link, but a mouse press opens the details without moving the focus to
        // it.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(spoken_text(text));
        setObjectName(QStringLiteral("detailsLink"));
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted before the call, because open_ runs another modal dialog here and comes back
        // only when that one is closed. The press is not passed on to QLabel, so its own link
        // handling does not start.
        event->accept();
        open_();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Enter on the numeric keypad arrives with KeypadModifier set, so that bit is masked out
        // before the test for no modifiers. Ctrl+Enter, for example, still fails the test and goes
        // to the base class.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            // A repeat from a held key is swallowed, not passed on: it must neither open the
            // details again nor reach the dialog, where Enter would press the default Close
            // button.
            if (!event->isAutoRepeat()) open_();
            return;
        }
        // Other keys take the usual way up to the dialog, which is how Escape still closes it
        // while the link has the focus.
        QLabel::keyPressEvent(event);
    }

  private:
    std::function<void()> open_;
};

// The frame of the two summary dialogs: title, heading and the summary view showing the HTML.
QVBoxLayout* summary_dialog(QDialog& dialog, const QString& name, const QString& html) {
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("Diagnostic Result - ") + name);
    dialog.setMinimumWidth(600);
    dialog.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(heading(name + QStringLiteral(" Diagnostic Results")));
    // fit_to_summary looks the view up by this object name, so the two strings have to stay equal.
    auto* summary = view(SUMMARY_STYLE, QStringLiteral("resultSummary"), QStringLiteral("Result summary"));
    summary->setMinimumHeight(150);
    summary->setHtml(html);
    layout->addWidget(summary);
    return layout;
}

// Sizes a summary dialog to its content: wide enough for its lines up to a comfortable reading width,
// tall enough that the summary shows whole, both within 90 % of the area; beyond that the summary
// scrolls.
void fit_to_summary(QDialog& dialog, const QRect& area) {
    // Call this after the last widget has been added to the dialog, as everything around the
    // summary is measured. Without a summary view or a layout the dialog keeps its size.
    auto* summary = dialog.findChild<QTextEdit*>(QStringLiteral("resultSummary"));
    if (summary == nullptr || dialog.layout() == nullptr) return;
    // Never below the minimum width, so that the clamp further down gets a lower bound that does
    // not exceed its upper one. An area 1024 wide gives 921; one 640 wide gives 576, which is
    // raised to the 600 that summary_dialog sets.
    const int most_width = std::max(dialog.minimumWidth(), area.width() * 9 / 10);
    const int most_height = area.height() * 9 / 10;
    constexpr int READING_WIDTH = 900;
    // Laid out once at the least width: what surrounds the summary's text, across and down, is then
    // known (the summary takes whatever height is left over).
    dialog.ensurePolished();
    dialog.resize(dialog.minimumWidth(), dialog.minimumSizeHint().height());
    dialog.layout()->activate();
    // The differences hold the margins, the view's frame and padding, and in height also the
    // heading and the rows below. They are added to the text's size to get a dialog size, and
    // subtracted again to get the text width.
    const int around_width = dialog.width() - summary->contentsRect().width();
    const int around_height = dialog.height() - summary->contentsRect().height();
    QTextDocument& document = *summary->document();
    // The ideal width is fractional, so it is rounded up; rounding down could make the longest
    // line wrap.
    const int ideal = static_cast<int>(std::ceil(document.idealWidth())) + around_width;
    // With 60 around the text and a minimum of 600, an ideal text width of 700 gives a dialog of
    // 760. A text 1500 wide is held at 900 on a 1024 wide area, and its long lines wrap.
    const int width = std::clamp(ideal, dialog.minimumWidth(), std::min(READING_WIDTH, most_width));
    // The height depends on where lines wrap, so the document has to get its final width before
    // its size is read for the wanted height.
    document.setTextWidth(width - around_width);
    // A little slack: the view lays the text out again once shown.
    const int wanted = around_height + static_cast<int>(std::ceil(document.size().height())) + 8;
    // On an area 768 high the upper limit is 691; a taller summary scrolls inside its view. The
    // lower limit keeps the heading and the buttons from being squeezed.
    dialog.resize(width, std::clamp(wanted, dialog.minimumSizeHint().height(), std::max(most_height, 200)));
}

// The listing as plain text; with lines of probes that could not run, as HTML with those lines grey.
void show_listing(QTextEdit& listing, const QString& output) {
    const auto text = output.toStdString();
    bool unchecked = false;
    for (const auto& line : QString(output).split(QLatin1Char('\n'))) {
        if (runs::is_not_checked_line(line.toStdString())) unchecked = true;
    }
    // The common case needs no markup: setPlainText shows characters such as "<" literally and
    // keeps the line breaks.
    if (!unchecked) {
        listing.setPlainText(output);
        return;
    }
    // The pre element keeps spaces and line breaks as the plain listing does, and pre-wrap still
    // lets long lines wrap at the edge of the view instead of running out of it.
    listing.setHtml(QStringLiteral("<pre style=\"white-space:pre-wrap;\">") +
                    QString::fromStdString(runs::marked_output_html(text)) + QStringLiteral("</pre>"));
}

void add_details_link(QVBoxLayout& layout, const QString& text, std::function<void()> open) {
    auto* row = new QHBoxLayout;
    row->addWidget(new DetailsLink(text, std::move(open)));
    // The stretch takes up the rest of the row, so the link stays as wide as its text and a press
    // beside it does not open the details.
    row->addStretch();
    layout.addLayout(row);
}

}  // namespace

QString title_case(const QString& text) {
    return QString::fromStdString(runs::title_case(text.toStdString()));
}

// Works in two passes. The first escapes each line and fixes the spacing of command output; the
// second puts the bold headings into the joined text. Tags are added only after the escaping, so
// they are not escaped themselves.
QString scenario_summary_html(const QString& output) {
    // Command output the scenario passes on as printed (ipconfig's indented "name . . . : value" lines)
    // keeps its spaces and a fixed-width font, so that its columns still line up.
    QStringList lines;
    for (QString line : output.split(QLatin1Char('\n'))) {
        // Output with CR LF line ends leaves the CR on each line after the split at LF.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Decided on the untouched line, while its spaces and tabs are still there. "   Gateway :
        // x" counts as preformatted because of its indent, "Result: ok" does not.
        const bool preformatted = line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')) ||
                                  line.contains(QStringLiteral("  "));
        // The ampersand goes first: replaced last, it would turn the "&lt;" made from "<" into
        // "&amp;lt;", which shows as text.
        line.replace('&', QStringLiteral("&amp;")).replace('<', QStringLiteral("&lt;")).replace('>', QStringLiteral("&gt;"));
        if (preformatted) {
            // Tabs become spaces before spaces become "&nbsp;", and the span is put around the
            // line last, since the spaces inside its own tag must stay. A tab counts as four
            // spaces wherever it stands. As a side effect "=== Diagnosing" no longer matches in
            // such a line, so it gets no bold heading.
            line.replace(QLatin1Char('\t'), QStringLiteral("    "));
            line.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
            line = QStringLiteral("<span style=\"font-family: 'Consolas', 'DejaVu Sans Mono', monospace;\">") + line +
                   QStringLiteral("</span>");
        }
        lines << line;
    }
    QString html = lines.join(QStringLiteral("<br>"));
    QString headed;
    qsizetype at = 0;
    // Copies html into headed piece by piece; at is the first character not yet copied. The search
    // runs over html alone, so inserted tags are not searched.
    while (true) {
        const auto open = html.indexOf(QStringLiteral("=== Diagnosing"), at);
        if (open < 0) break;
        // Starts behind the heading's own opening "===", which would otherwise be found as its
        // end. For "=== Diagnosing Wi-Fi ===" at position 0 the search starts at 3 and finds 21,
        // so 24 characters go in bold.
        const auto close = html.indexOf(QStringLiteral("==="), open + 3);
        // A heading that is never closed stays ordinary text: the loop ends and the line after it
        // copies the rest unchanged.
        if (close < 0) break;
        headed += html.mid(at, open - at);
        headed += QStringLiteral("<br><b>") + html.mid(open, close + 3 - open) + QStringLiteral("</b>");
        at = close + 3;
    }
    headed += html.mid(at);
    // The inserted text contains "Result:" again, but replace does not search what it has just
    // inserted, so each occurrence is marked once.
    headed.replace(QStringLiteral("Result:"), QStringLiteral("<br><b>\U0001F4CA Result:</b><br>"));
    headed.replace(QStringLiteral("Recommendation:"), QStringLiteral("<br><b>\U0001F4A1 Recommendation:</b><br>"));
    return headed;
}

QRect ResultDialogs::screen_area() const {
    // A default-constructed QRect is null, which stands for no area set. After that the window's
    // screen counts, then the primary one, and a fixed size when there is no screen at all.
    if (!screen_area_.isNull()) return screen_area_;
    const QScreen* screen = window_.screen() != nullptr ? window_.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void ResultDialogs::run(QDialog& dialog) {
    // The show methods pass a dialog from their own stack, so a runner must be done with it when
    // it returns and must not keep the reference.
    if (runner_) {
        runner_(dialog);
    } else {
        dialog.exec();
    }
}

void ResultDialogs::show_custom_scan_result(const QString& title, const QString& output,
                                        const std::vector<std::string>& keys) {
    QDialog dialog(&window_);
    auto* layout = listing_dialog(dialog, title);
    QStringList names;
    // The keys are shown in the order given: a single key "wifi" makes the note read "Scanned
    // Components: Wifi".
    for (const auto& key : keys) names << title_case(QString::fromStdString(key));
    layout->addWidget(note(QStringLiteral("Scanned Components: ") + names.join(QStringLiteral(", "))));
    auto* listing = view(LISTING_STYLE, QStringLiteral("resultListing"), QStringLiteral("Scan results"));
    show_listing(*listing, output);
    layout->addWidget(listing);
    add_close_button(dialog, *layout);
    run(dialog);
}

void ResultDialogs::show_comprehensive_result(const QString& title, const QString& output,
                                          const std::optional<QString>& technical) {
    // Empty technical text is treated like none. The member is set before the dialog runs, because
    // the link's handler reads it only when pressed.
    raw_technical_data_ = technical && !technical->isEmpty() ? *technical : QString(NO_TECHNICAL_DETAILS);
    QDialog dialog(&window_);
    auto* layout = listing_dialog(dialog, title);
    auto* listing = view(LISTING_STYLE, QStringLiteral("resultListing"), QStringLiteral("Scan results"));
    show_listing(*listing, output);
    layout->addWidget(listing);
    add_details_link(*layout, QStringLiteral("\U0001F50D View comprehensive technical details"),
                     [this] { show_technical_details(QStringLiteral("Comprehensive System"), raw_technical_data_); });
    add_close_button(dialog, *layout);
    run(dialog);
}

void ResultDialogs::show_diagnostic_result(const std::string& component, const QString& output,
                                       const std::optional<QString>& technical) {
    raw_technical_data_ = technical && !technical->isEmpty() ? *technical : QString(NO_TECHNICAL_DETAILS);
    const auto title = title_case(QString::fromStdString(component));
    QDialog dialog(&window_);
    auto* layout = summary_dialog(
        dialog, title, QString::fromStdString(components::format_diagnostic_output(component, output.toStdString())));
    // Captures the component as passed in, not its title-cased form, because
    // show_technical_details applies title_case itself.
    add_details_link(*layout, QStringLiteral("\U0001F50D View technical details"), [this, title = QString::fromStdString(component)] {
        show_technical_details(title, raw_technical_data_);
    });
    add_close_button(dialog, *layout);
    // Comes after the link and the Close button are in place, since their height is part of what
    // the summary has to leave room for.
    fit_to_summary(dialog, screen_area());
    run(dialog);
}

void ResultDialogs::show_scenario_result(const QString& name, const QString& output, const std::optional<QString>& technical) {
    raw_technical_data_ = technical && !technical->isEmpty() ? *technical : QString(NO_TECHNICAL_DETAILS);
    QDialog dialog(&window_);
    auto* layout = summary_dialog(dialog, name, scenario_summary_html(output));
    const QString details = technical.value_or(QString());
    // Unlike the other result dialogs, this one leaves the way to the details out when there are
    // none to show. The placeholder passed in as text counts as none too.
    if (!details.isEmpty() && details != QLatin1String(NO_TECHNICAL_DETAILS)) {
        auto* button = new QPushButton(QStringLiteral("\U0001F4CB View Technical Details"));
        button->setObjectName(QStringLiteral("technicalDetailsButton"));
        // Spoken without the pictograph that the visible text starts with.
        button->setAccessibleName(QStringLiteral("View Technical Details"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: "
                                             "8px 0px; text-align: left; font-size: 12px; text-decoration: underline; } "
                                             "QPushButton:hover { color: #003f8a; }")
                                  .arg(BLUE));
        QObject::connect(button, &QPushButton::clicked, &dialog,
                         [this, name, details] { show_technical_details(name, details); });
        layout->addWidget(button);
    }
    add_close_button(dialog, *layout, QStringLiteral("margin-top: 10px;"))->setCursor(Qt::PointingHandCursor);
    fit_to_summary(dialog, screen_area());
    run(dialog);
}

void ResultDialogs::show_technical_details(const QString& component, const QString& raw) {
    // Belongs to the window, not to the result dialog it is opened from, and goes through run as
    // well, so a set runner receives this nested dialog too.
    QDialog dialog(&window_);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("Technical Details - ") + title_case(component));
    dialog.resize(700, 500);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(heading(QStringLiteral("Technical Details")));
    layout->addWidget(note(QStringLiteral("Raw diagnostic output from the system:")));
    auto* text =
        view(TECHNICAL_STYLE, QStringLiteral("technicalView"), QStringLiteral("Raw diagnostic output"));
    // Set as plain text, so that markup in the raw output is shown and not interpreted.
    text->setPlainText(raw);
    layout->addWidget(text);
    add_close_button(dialog, *layout);
    run(dialog);
}

}  // namespace pexlo::ui
