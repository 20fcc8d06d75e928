// The prescription form of a point and the signal choice, driven through their handlers.

#include "tests/support/TestSupport.h"
#include "zones/ZoneForms.h"
#include "zones/ZoneWidgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zones;

namespace {

// The editor's side: the selected point's prescription and the threshold captions.
struct FakeEditor : PrescriptionHost {
    // Starts as the empty prescription "%"; a save by the form lands here through
    // SetSelectedPrescription.
    QString prescription = QStringLiteral("%");
    // Only the captions read these thresholds; a test can change one before FormShow to see the
    // rows' radio texts follow it.
    QString down = QStringLiteral("50"), up = QStringLiteral("65");
    // Counts PrescriptionFormClosed calls: one per close of the form, whether by a save, FormClose
    // or reject.
    int closed = 0;
    QString SelectedPrescription() const override { return prescription; }
    void SetSelectedPrescription(const QString &t) override { prescription = t; }
    void PrescriptionFormClosed() override { ++closed; }
    QString UpCaption() const override { return QStringLiteral("from ") + up; }
    QString DownCaption() const override { return QStringLiteral("to ") + down; }
};

class PrescriptionForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form reaches the signal choice through this global, so it points at the fixture's
        // own choice during a test and is cleared in TearDown.
        FormDiag_D2 = &choice;
        form.setHost(&editor);
        // FormShow reads the host's prescription into rows, so a test that changes
        // editor.prescription closes the form and shows it again.
        form.FormShow();
    }
    void TearDown() override { FormDiag_D2 = nullptr; }
    // Returns a raw pointer into the form's list, valid only until the form closes or clears the
    // list and frees the rows.
    StepRow *row(int i) const { return form.StepList().at(size_t(i)).get(); }
    // Types text over a field's whole text and leaves it with Enter, as the keyboard does.
    static void type(QAbstractSpinBox *field, const QString &text)
    {
        // Selecting all first makes the typed characters replace the field's text instead of being
        // added to it.
        field->findChild<QLineEdit *>()->selectAll();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
    }

    // Declared before the forms so it is built first; every question is answered Yes, which lets
    // the save's "Save all and exit?" go through.
    q7test::DialogAnswers dialogs{plat::MsgResult::Yes};
    FakeEditor editor;
    TFormDiag_D1 form;
    TFormDiag_D2 choice;
};

} // namespace

TEST_F(PrescriptionForm, AColourAndAFrequencyStepAreSavedExactly)
{
    // DD1 adds a colour step and DD2 a frequency step; rows stand 32 apart starting at 5, and each
    // row's fields take the row's top as their y.
    form.spSkinButtonDiag_DD1Click();
    form.spSkinButtonDiag_DD2Click();
    ASSERT_EQ(form.StepList().size(), 2u);
    EXPECT_EQ(row(0)->Top, 5);
    EXPECT_EQ(row(1)->Top, 37);
    EXPECT_EQ(row(1)->FrequencyEdit->geometry(), QRect(77, 37, 81, 20));
    EXPECT_EQ(row(1)->DurationEdit->geometry(), QRect(186, 37, 41, 20));
    EXPECT_EQ(row(1)->NumberLabel->text(), "2");
    EXPECT_EQ(row(0)->DownRadio->text(), "to 50");
    EXPECT_EQ(row(0)->UpRadio->text(), "from 65");

    // DD5 asks, writes the rows to the host, then closes the form.
    form.spSkinButtonDiag_DD5Click();
    EXPECT_EQ(editor.prescription, "!16777215!-1!1!10!1!0!0!-1?16777215!0!1!10!1!-1!0!-1?%");
    EXPECT_EQ(dialogs.messages(), QStringList{"Save all and exit?"});
    // Closing freed the rows and ended the point's selection in the editor.
    EXPECT_TRUE(form.StepList().empty());
    EXPECT_EQ(editor.closed, 1);
}

TEST_F(PrescriptionForm, DeletingARowMovesTheLaterRowsUpAndTheSaveSkipsIt)
{
    for (int i = 0; i < 3; ++i)
        form.spSkinButtonDiag_DD1Click();
    row(0)->DurationEdit->setValue(1);
    row(2)->DurationEdit->setValue(3);

    // Deleting needs a selected row; without one, only "Select line" is shown.
    form.spSkinButtonDiag_DD3Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Select line"});

    // Once row 1 is hidden, row 2 takes its top 37 and the number 2, and the save skips the hidden
    // row, so only durations 1 and 3 are written.
    form.spSkinStdLabel1Click(row(1));
    EXPECT_TRUE(form.StepSelected);
    form.spSkinButtonDiag_DD3Click();
    EXPECT_FALSE(row(1)->Shown);
    EXPECT_EQ(row(2)->Top, 37);
    EXPECT_EQ(row(2)->FrequencyEdit->y(), 37);
    EXPECT_EQ(row(2)->NumberLabel->text(), "2");
    EXPECT_EQ(form.StepNumber, 2);
    EXPECT_EQ(form.NextStepTop, 37);

    form.spSkinButtonDiag_DD5Click();
    EXPECT_EQ(editor.prescription, "!16777215!-1!1!1!1!0!0!-1?16777215!-1!1!3!1!0!0!-1?%");
}

TEST_F(PrescriptionForm, WithoutStepsTheSaveWarnsAndStoresNoSteps)
{
    form.spSkinButtonDiag_DD1Click();
    form.spSkinStdLabel1Click(row(0));
    // Deleting the only row empties the list and puts the next row's top back at 5.
    form.spSkinButtonDiag_DD3Click();
    EXPECT_TRUE(form.StepList().empty()) << "the last row dropped the list, its controls freed";
    EXPECT_EQ(form.NextStepTop, 5);

    editor.prescription = QStringLiteral("!0!-1!1!10!1!0!0!-1?%");
    // The save replaces the stored step with "%" and warns that the point has no medical
    // information.
    form.spSkinButtonDiag_DD5Click();
    EXPECT_EQ(editor.prescription, "%");
    EXPECT_TRUE(dialogs.messages().contains("Presence of point without the medical information is undesirable"));
}

TEST_F(PrescriptionForm, AStoredPrescriptionIsShownWithTodaysThresholds)
{
    form.FormClose();
    editor.prescription = QStringLiteral("!255!-1!2.5!30!1!0!-1!0?65280!0!7!20!7!-1!0!-1?%");
    // Only the lower threshold changes; the captions are read when the form is shown, so the rows
    // show "to 40" and "from 65".
    editor.down = QStringLiteral("40");
    form.FormShow();
    ASSERT_EQ(form.StepList().size(), 2u);
    EXPECT_TRUE(row(0)->Swatch->isVisibleTo(row(0)->Swatch->parentWidget()));
    // In the stored first step the seventh field, -1, checks the upper radio, and the eighth, 0,
    // leaves the lower radio clear.
    EXPECT_TRUE(row(0)->UpRadio->isChecked());
    EXPECT_FALSE(row(0)->DownRadio->isChecked());
    EXPECT_DOUBLE_EQ(row(0)->FrequencyEdit->value(), 2.5);
    EXPECT_EQ(row(0)->FrequencyEdit->text(), "2.5");
    EXPECT_EQ(row(1)->SignalKind, 7);
    EXPECT_TRUE(row(1)->SignalPicture->pixmap().isNull()) << "kind 7 shows no picture";
    EXPECT_EQ(row(1)->DownRadio->text(), "to 40");
    EXPECT_EQ(row(1)->UpRadio->text(), "from 65");

    // Choosing the upper range of row 1 clears its lower one only.
    row(1)->UpRadio->click();
    EXPECT_FALSE(row(1)->DownRadio->isChecked());
    EXPECT_TRUE(row(0)->UpRadio->isChecked());

    form.spSkinButtonDiag_DD5Click();
    EXPECT_EQ(editor.prescription, "!255!-1!2.5!30!1!0!-1!0?65280!0!7!20!7!-1!-1!0?%");
}

TEST_F(PrescriptionForm, FieldsKeepTheirRangesWhenLeft)
{
    form.spSkinButtonDiag_DD2Click();
    // The change handlers, run as a field is left, bring a frequency above 1e9 down to 1e9 and a
    // duration above 900 down to 900.
    row(0)->FrequencyEdit->setValue(2e9);
    form.spSkinSpinEdit1Change(row(0));
    EXPECT_DOUBLE_EQ(row(0)->FrequencyEdit->value(), 1e9);
    row(0)->DurationEdit->setValue(1000);
    form.spSkinTimeEdit1Change(row(0));
    EXPECT_EQ(row(0)->DurationEdit->value(), 900);
}

TEST_F(PrescriptionForm, TheSignalChoiceSetsTheKindOfTheRowClicked)
{
    form.spSkinButtonDiag_DD2Click();
    form.spSkinButtonDiag_DD2Click();
    // Image1Click opens the choice modally, so the answer is queued on a zero timer that fires
    // inside that dialog's event loop and picks kind 4 for row 0 only.
    QTimer::singleShot(0, &choice, [this] { choice.ImageClick(4); });
    form.Image1Click(row(0));
    EXPECT_EQ(row(0)->SignalKind, 4);
    EXPECT_EQ(row(0)->SignalPicture->pixmap().toImage(), SignalPicture(4).toImage());
    EXPECT_EQ(row(1)->SignalKind, 1);

    // Closed without a choice: nothing changes.
    QTimer::singleShot(0, &choice, [this] { choice.reject(); });
    form.Image1Click(row(1));
    EXPECT_EQ(row(1)->SignalKind, 1);

    form.spSkinButtonDiag_DD5Click();
    EXPECT_EQ(editor.prescription, "!16777215!0!1!10!4!-1!0!-1?16777215!0!1!10!1!-1!0!-1?%");
}

TEST_F(PrescriptionForm, AColourIsChosenForTheSwatchClicked)
{
    form.spSkinButtonDiag_DD1Click();
    dialogs.setColor(QColor(0x11, 0x22, 0x33));
    // The colour is stored with red in the low byte: (0x11, 0x22, 0x33) gives 0x332211, which is
    // written in decimal as 3351057.
    form.LabelDiag_DD1Click(row(0));
    EXPECT_EQ(row(0)->Color, 0x332211);
    form.spSkinButtonDiag_DD5Click();
    EXPECT_EQ(editor.prescription, "!3351057!-1!1!10!1!0!0!-1?%");
}

TEST_F(PrescriptionForm, ClosingWithoutSavingDiscardsTheChanges)
{
    editor.prescription = QStringLiteral("!0!-1!1!10!1!0!0!-1?%");
    form.FormClose();
    form.FormShow();
    // DD4 clears all the rows, and reject then leaves the host's text as it was; closed reaches 2,
    // once for FormClose and once for reject.
    form.spSkinButtonDiag_DD4Click();
    EXPECT_TRUE(form.StepList().empty());
    form.reject();
    EXPECT_EQ(editor.prescription, "!0!-1!1!10!1!0!0!-1?%");
    EXPECT_EQ(editor.closed, 2);
}

TEST_F(PrescriptionForm, FrequenciesAreSavedAsStoredOrAsTyped)
{
    // Saved again without an edit, a prescription is the same text byte for byte, however
    // many digits or whichever decimal mark its frequencies have.
    const QString stored = QStringLiteral("!255!0!1.23456!10!1!-1!0!-1?0!0!0.0004!900!2!-1!-1!0?"
                                          "65280!-1!2,5!30!1!0!0!-1?0!0!1000000000!0!5!-1!0!-1?0!0!7.50!10!1!-1!0!-1?%");
    form.FormClose();
    editor.prescription = stored;
    form.FormShow();
    ASSERT_EQ(form.StepList().size(), 5u);
    EXPECT_EQ(row(0)->FrequencyEdit->text(), "1.23456");
    EXPECT_EQ(row(1)->FrequencyEdit->text(), "0.0004");
    // Leaving a field without a change must not rewrite its frequency, so all five steps,
    // including "2,5", "7.50" and "1000000000", are saved as stored.
    form.spSkinSpinEdit1Change(row(0)); // the field left without a change
    form.spSkinButtonDiag_DD5Click();
    EXPECT_EQ(editor.prescription, stored);

    // A typed frequency keeps the digits typed; the range still holds.
    const struct {
        const char *typed;
        const char *written;
    } typedCases[] = {{"1.23456", "1.23456"},     {"0.0004", "0.0004"},        {"0,125", "0.125"},
                      {"123456789.25", "123456789.25"}, {"0.000000001", "0.000000001"}, {"2000000000", "1000000000"},
                      {"7.5", "7.50"}};
    // Each pass restores "7.50" and shows the form again. A typed value equal to the stored one,
    // such as 7.5, keeps "7.50"; a comma becomes a point; and 2000000000 is held to 1000000000.
    for (const auto &c : typedCases) {
        SCOPED_TRACE(c.typed);
        editor.prescription = QStringLiteral("!0!0!7.50!10!1!-1!0!-1?%");
        form.FormShow();
        type(row(0)->FrequencyEdit, QLatin1String(c.typed));
        form.spSkinButtonDiag_DD5Click();
        EXPECT_EQ(editor.prescription, QStringLiteral("!0!0!%1!10!1!-1!0!-1?%").arg(QLatin1String(c.written)));
    }
}
