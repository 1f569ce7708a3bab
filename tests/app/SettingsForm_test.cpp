/*
 * The tests drive the settings dialog's pure rules and then the dialog itself. The rules put the
 * user's community string ahead of the defaults "public|private", turn the slider position into
 * its inverse speed value (0 gives 100, 84 gives 16), and read the leading number of a limit field
 * after checking it against 1 to the field's maximum. The fixture gives the form pointers to a
 * settings collection and three engine values. OK writes through them, Cancel writes nothing, and
 * either button stays blocked while a field is out of range.
 */
#include "app/SettingsForm.h"
#include "app/SettingsRules.h"
#include "core/KeyedCollection.h"
#include "support/ScriptedShell.h"
#include "scanner/ProbeProtocol.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

TEST(SettingsRules, ComposesWhatTheScannerTries)
{
    // An empty user string adds nothing, so only the two defaults are tried.
    EXPECT_EQ(SettingsRules::ComposeCommunityString(QString()), u"public|private");
    EXPECT_EQ(SettingsRules::ComposeCommunityString(u"abc"_qs), u"abc|public|private");
    EXPECT_EQ(SettingsRules::ScanSpeedValue(0), 100);
    EXPECT_EQ(SettingsRules::ScanSpeedValue(100), 0);
    // The label shows the slider position as a percentage and, in brackets, the inverted value:
    // 100 - 84 = 16.
    EXPECT_EQ(SettingsRules::SpeedLabelText(84), u"Scan Speed - 84% - (16)");
}

TEST(SettingsRules, LimitFieldsReadTheLeadingNumber)
{
    struct Case {
        const char16_t* Text;
        int Max;
        bool Accepted;
        int Value;
    };
    // Spaces inside the text are ignored (" 1 0" reads as 10) and trailing letters end the number.
    // Halves go to the even neighbour, so 2.5 reads as 2 and 3.5 as 4. The range check uses the
    // same number, so "65" is refused against 64 even though it reads as 65.
    const Case cases[] = {
        {u"64", 64, true, 64},   {u"65", 64, false, 65}, {u"0", 64, false, 0},   {u"", 128, false, 0},
        {u"abc", 128, false, 0}, {u"2.5", 64, true, 2},  {u"3.5", 64, true, 4},  {u"12abc", 64, true, 12},
        {u"128", 128, true, 128}, {u"129", 128, false, 129}, {u" 1 0", 64, true, 10},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        // A message means the field was refused, so an accepted field is one with no message.
        EXPECT_EQ(!SettingsRules::LimitRangeMessage(text, c.Max).has_value(), c.Accepted) << text.toStdString();
        if (c.Accepted) {
            EXPECT_EQ(SettingsRules::LimitValue(text), c.Value) << text.toStdString();
        }
    }
    EXPECT_EQ(SettingsRules::LimitRangeMessage(u"0"_qs, 64), u"Valid range is 1 to 64");
    EXPECT_EQ(SettingsRules::LimitRangeMessage(u"0"_qs, 128), u"Valid range is 1 to 128");
}

namespace {
struct DialogFixture : ::testing::Test {
    ScriptedShell Shell;
    KeyedCollection TaskSettings;
    int Live = 32;
    int Presence = 100;
    bool Quitting = false;
    // The form holds pointers to the four members above it. Declaring it last makes it the last to
    // be built and the first to be destroyed.
    SettingsForm Form{SettingsTargets{&TaskSettings, &Live, &Presence, &Quitting}};
};
} // namespace

TEST_F(DialogFixture, OkAppliesTheFields)
{
    TaskSettings.Add(Value(u"public|private"), ProbeProtocol::SettingKey::Communities);
    TaskSettings.Add(Value(std::int32_t{16}), ProbeProtocol::SettingKey::ScanSpeed);
    EXPECT_EQ(Form.SNMPStringTB->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Form.ScanSpeedLB->text(), u"Scan Speed - 84% - (16)");
    Form.SNMPStringTB->setText(u"s3cret"_qs);
    Form.ScanSpeedSl->setValue(90);
    EXPECT_EQ(Form.ScanSpeedLB->text(), u"Scan Speed - 90% - (10)");
    Form.LiveScansTB->setText(u"2.5"_qs);
    Form.PresenceScansTB->setText(u"120"_qs);
    Form.show();
    Form.OkBtn->click();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(TaskSettings.Item(ProbeProtocol::SettingKey::Communities)->ToText(), u"s3cret|public|private");
    // The slider's 90 is stored inverted as 10, the same value the label shows in brackets.
    EXPECT_EQ(TaskSettings.Item(ProbeProtocol::SettingKey::ScanSpeed)->TryInt32(), 10);
    // "2.5" reaches the engine as 2 because it rounds to even.
    EXPECT_EQ(Live, 2);
    EXPECT_EQ(Presence, 120);
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(DialogFixture, OutOfRangeFieldsStopBothButtons)
{
    Form.show();
    Form.LiveScansTB->setText(u"65"_qs);
    Form.OkBtn->click();
    Form.CancelBtn->click();
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Live, 32);
    // Each blocked button shows its own warning, so the two clicks give two messages.
    ASSERT_EQ(Shell.Messages.size(), 2);
    EXPECT_EQ(Shell.Messages[0].Text, u"Valid range is 1 to 64");
    EXPECT_EQ(Shell.Messages[0].Icon, MessageIcon::Warning);
}

TEST_F(DialogFixture, CancelKeepsTheEngineValuesButNotTheFields)
{
    Form.show();
    Form.LiveScansTB->setText(u"10"_qs);
    Form.CancelBtn->click();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Live, 32);
    // Cancel hides the form but leaves the fields as they were typed.
    EXPECT_EQ(Form.LiveScansTB->text(), u"10"); // the next opening shows what was typed
    Form.show();
    Form.close(); // the close button only hides while the program is not quitting
    EXPECT_FALSE(Form.isVisible());
}
