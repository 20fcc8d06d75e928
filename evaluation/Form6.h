#pragma once
// The symptoms table window: for each meridian its organ and the symptoms of high and low
// conductivity, the cells of meridians outside the current test's corridor coloured.

#include "core/FormOnFirstUse.h"
#include "evaluation/Symptoms.h"
#include "ui_Form6.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <array>
#include <functional>
#include <optional>

// One read-only cell of the table: a plain text box without scroll bars whose lines are
// kSymptomLineHeight pixels high.
class SymptomMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SymptomMemo(QWidget *parent = nullptr);
    // The width its text wraps at.
    int textWidth() const;
    int displayLines() const;
    void setColor(uint32_t colorRef);
    uint32_t color() const;

private:
    uint32_t color_ = 0;
};

class TForm6 : public QDialog, private Ui::Form6 {
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);
    ~TForm6() override;

    // Where FormShow takes the current test's statistics from: the main window's
    // LoadTestValues(11) (TestValues, TestMean, TestCorridor), nothing when the current
    // TESTS row cannot be read.
    using TestValuesSource = std::function<std::optional<eval::TestStats>()>;
    void setTestValuesSource(TestValuesSource source) { source_ = std::move(source); }

    // Puts the language texts into the heads, the group labels and the cells.
    void applyTexts(const eval::SymptomTexts &texts);
    // Reads them from the current language file of dataDir.
    void loadLanguage(const QString &dataDir);

    // OnShow: lays out the rows by their texts and colours the symptom cells.
    void FormShow();

    SymptomMemo *cell(int row, int column) const { return cells_[size_t(row)][size_t(column)]; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void layoutRows();
    void nameCells(const eval::SymptomTexts &texts);

    std::array<std::array<SymptomMemo *, eval::kSymptomColumns>, eval::kSymptomRows> cells_{};
    TestValuesSource source_;
};

extern FormOnFirstUse<TForm6> Form6;
