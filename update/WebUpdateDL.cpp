/*
 * Builds the update dialog: captions for the installed and offered versions, read-only release
 * notes, progress labels and bar, four buttons and a status bar, and wires each button to its
 * action. The dialog passes itself to its UpdateDownloadFlow as the view, so the flow reports
 * stages, progress and captions back through the Set methods and CloseDialog. Download and Install
 * disables Copy, Download and Close, then starts the flow after a short delay. Cancel goes
 * straight to the flow, and Esc closes the dialog only while Close is enabled.
 */
#include "update/WebUpdateDL.h"

#include "core/Shell.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The delay between the click and the start, so the window repaints its new state first.
constexpr int StartDelayMs = 100;
// The progress bar counts in thousandths: a 64-bit size does not fit its range.
constexpr int ProgressSteps = 1000;

// Plain text format keeps version strings and URLs from being read as rich text when they happen
// to look like HTML.
QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The flags give a title bar but, where the window manager honours them, no close button. Flow
// receives this dialog as its view while the widget pointers are still null, because the widgets
// are built only in the body.
WebUpdateDL::WebUpdateDL(const UpdateOffer& offer, const DownloadSettings& settings, InstallerLauncher& launcher,
                         std::function<void()> shutdown, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Link(offer.DownloadUrl),
      Flow(settings, *this, launcher, std::move(shutdown))
{
    setWindowTitle(QStringLiteral("New version available"));
    // Combined with deleteLater in CloseDialog, the dialog owns its lifetime and the caller must
    // not keep or delete it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* versions = new QGridLayout;
    QLabel* installedCaption = PlainLabel(QStringLiteral("Version Installed:"), this);
    QLabel* availableCaption = PlainLabel(QStringLiteral("New Version Available:"), this);
    for (QLabel* caption : {installedCaption, availableCaption}) {
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    VersionInstalled = PlainLabel(offer.Installed.ToText(), this);
    VersionAvailable = PlainLabel(offer.AvailableText(), this);
    versions->addWidget(installedCaption, 0, 0);
    versions->addWidget(VersionInstalled, 0, 1);
    versions->addWidget(availableCaption, 1, 0);
    versions->addWidget(VersionAvailable, 1, 1);

    UpdateTB = new QPlainTextEdit(this);
    UpdateTB->setReadOnly(true);
    UpdateTB->setPlainText(offer.Notes);

    lblCBytes = PlainLabel(QStringLiteral("Click below to start download..."), this);
    lblCBytes->setAlignment(Qt::AlignCenter);
    lblTime = PlainLabel(QStringLiteral("Time Remaining - 00m00s"), this);
    lblRate = PlainLabel(QStringLiteral("Speed - 0 KB/Sec"), this);
    lblRate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* rates = new QHBoxLayout;
    rates->addWidget(lblTime);
    rates->addWidget(lblRate);
    DownloadNewPB = new QProgressBar(this);
    DownloadNewPB->setRange(0, ProgressSteps);
    DownloadNewPB->setValue(0);

    CopyBtn = new QPushButton(QStringLiteral("Copy URL to Clipboard"), this);
    // A doubled ampersand shows as a literal "&"; a single one would mark the next letter as a
    // keyboard mnemonic.
    OkBtn = new QPushButton(QStringLiteral("Download && Install"), this);
    QFont bold = OkBtn->font();
    bold.setBold(true);
    OkBtn->setFont(bold);
    CancelBtn = new QPushButton(QStringLiteral("Cancel Download"), this);
    CancelBtn->setEnabled(false);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    // With auto-default off, pressing Enter in the dialog cannot trigger Download or any other
    // button by accident.
    for (QPushButton* button : {CopyBtn, OkBtn, CancelBtn, CloseBtn})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {CopyBtn, OkBtn, CancelBtn, CloseBtn})
        buttons->addWidget(button);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(versions);
    layout->addWidget(UpdateTB, 1);
    layout->addWidget(lblCBytes);
    layout->addLayout(rates);
    layout->addWidget(DownloadNewPB);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(CloseBtn, &QPushButton::clicked, this, &WebUpdateDL::CloseDialog);
    connect(CopyBtn, &QPushButton::clicked, this, &WebUpdateDL::CopyLink);
    connect(OkBtn, &QPushButton::clicked, this, &WebUpdateDL::StartDownload);
    // Cancel is routed to the flow directly and not through a dialog slot; the flow decides when
    // to enable it via SetCancelEnabled.
    connect(CancelBtn, &QPushButton::clicked, &Flow, &UpdateDownloadFlow::RequestCancel);

    // The main window takes no input while the dialog is open, and its timers go on. Disabling it
    // would disable this dialog with it, its child.
    setWindowModality(Qt::WindowModal);
}

WebUpdateDL::~WebUpdateDL() = default;

void WebUpdateDL::CopyLink()
{
    const QString link = Link.toString();
    Shell& shell = Shell::Current();
    shell.SetClipboardText(link);
    // The clipboard is read back to confirm the copy, because setting it can fail silently.
    if (shell.ClipboardText() == link)
        shell.ShowMessage(QStringLiteral("The URL: '") + link + QStringLiteral("' was copied to your clipboard."),
                          MessageIcon::Information, MessageButtons::Ok);
    else
        shell.ShowMessage(QStringLiteral("There was a problem copying the URL to your clipboard.\r\n\r\nThe URL is: ") + link,
                          MessageIcon::Error, MessageButtons::Ok);
}

void WebUpdateDL::StartDownload()
{
    OkBtn->setEnabled(false);
    CopyBtn->setEnabled(false);
    CloseBtn->setEnabled(false);
    lblCBytes->setText(QStringLiteral("Accessing update, please wait..."));
    // With this dialog as the timer's context, Start is dropped if the dialog is destroyed before
    // the delay ends.
    QTimer::singleShot(StartDelayMs, this, [this] { Flow.Start(Link); });
}

void WebUpdateDL::SetStage(const QString& text)
{
    lblCBytes->setText(text);
    StatusBar1->showMessage(text);
}

void WebUpdateDL::SetProgressTexts(const QString& time, const QString& rate, const QString& bytes)
{
    lblTime->setText(time);
    lblRate->setText(rate);
    lblCBytes->setText(bytes);
}

void WebUpdateDL::SetProgress(std::int64_t maximum, std::int64_t value)
{
    // Scales to thousandths, e.g. maximum 2,000,000 and value 500,000 give 500,000*1000/2,000,000
    // = 250. A value above maximum is capped at 1000, and an unknown or zero maximum shows 0.
    const std::int64_t steps = maximum > 0 ? std::min<std::int64_t>(ProgressSteps, value * ProgressSteps / maximum) : 0;
    DownloadNewPB->setValue(int(steps));
}

void WebUpdateDL::SetCancelEnabled(bool enabled)
{
    CancelBtn->setEnabled(enabled);
}

void WebUpdateDL::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void WebUpdateDL::CloseDialog()
{
    // Deleted from the event loop: the download may still be reporting its end.
    hide();
    deleteLater();
}

void WebUpdateDL::reject()
{
    // While Close is disabled, for example once a download has started, Esc and other reject paths
    // do nothing instead of closing the dialog.
    if (CloseBtn->isEnabled())
        CloseDialog();
}
