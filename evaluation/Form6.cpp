/*
 * Builds and fills the symptoms table dialog. The constructor creates a grid of SymptomMemo cells,
 * one row per meridian, and places them at fixed column positions. applyTexts, usually reached
 * through loadLanguage, writes the heads, labels and cell texts. Each showing runs FormShow: it
 * resizes every row to its tallest wrapped cell, resets the symptom cells to neutral, and colours
 * the high or low pair of each row marked by the statistics from source_. setTestValuesSource must
 * be called before the dialog is shown, or source_ is empty and every symptom cell stays neutral.
 */
#include "evaluation/Form6.h"

#include "core/LanguageTexts.h"
#include "core/UserFolders.h"
#include "evaluation/LanguageTexts.h"
#include "platform/WinColor.h"

#include <QScrollBar>
#include <QTextDocument>

FormOnFirstUse<TForm6> Form6("Form6");

using namespace eval;

// --- SymptomMemo -----------------------------------------------------------------------------

SymptomMemo::SymptomMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setViewportMargins(2, 0, 1, 0);
    setColor(kSymptomNeutral);
}

int SymptomMemo::textWidth() const
{
    // The 3 matches the viewport margins of 2 left and 1 right. With a width of 100 and a frame of
    // 1, text wraps at 100 - 2 - 3 = 95 pixels.
    return width() - 2 * frameWidth() - 3;
}

int SymptomMemo::displayLines() const
{
    // The lines are counted at the same width the cell wraps at, so layoutRows can size each row
    // without scroll bars.
    return CountDisplayLines(toPlainText(), font(), textWidth());
}

void SymptomMemo::setColor(uint32_t colorRef)
{
    // Both tests must hold before returning early, so the first call always sets the sheet, even
    // when its colour equals the initial color_ of 0.
    if (colorRef == color_ && !styleSheet().isEmpty())
        return;
    color_ = colorRef;
    // The cell's own style sheet: a skin (the application's style sheet) styles text boxes
    // and would hide a colour given through the palette; a widget's own sheet wins over it.
    setStyleSheet(QStringLiteral("SymptomMemo { background: %1; color: black; border: 1px solid rgb(150, 150, 150); "
                                 "border-radius: 0px; }")
                      .arg(plat::fromColorRef(colorRef).name()));
}

uint32_t SymptomMemo::color() const
{
    return color_;
}

// --- TForm6 ----------------------------------------------------------------------------------

TForm6::TForm6(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    spSkinScrollBox6->verticalScrollBar()->setObjectName(QStringLiteral("spSkinScrollBar2"));

    // The 84 cells, row by row in TestLayout order.
    for (int r = 0; r < kSymptomRows; ++r) {
        const auto &names = SymptomMemoNames(r);
        for (int c = 0; c < kSymptomColumns; ++c) {
            auto *memo = new SymptomMemo(symptomsTableContents);
            memo->setObjectName(QString::fromLatin1(names[size_t(c)]));
            memo->setGeometry(kSymptomColumnX[size_t(c)], kSymptomFirstTop + r * kSymptomLineHeight,
                              kSymptomColumnWidth[size_t(c)], kSymptomLineHeight);
            // Only the letter column gets text here; applyTexts fills the columns from scMeridian
            // to scLowSecond.
            if (c == scLetter) {
                QFont bold = memo->font();
                bold.setBold(true);
                memo->setFont(bold);
                memo->setPlainText(QString(QLatin1Char(SymptomRowLetter(r))));
            }
            cells_[size_t(r)][size_t(c)] = memo;
        }
    }
    // Empty texts still give every cell an accessible name before any language file is read.
    nameCells(SymptomTexts{});
    // The heads, the cells and their names in the language in force, again after every
    // change of it.
    FollowLanguage(this, [this] {
        // With no data folder nothing is read, and the cells keep the names from empty texts.
        if (!AppFolders().dataDir.isEmpty())
            loadLanguage(AppFolders().dataDir);
    });
}

void TForm6::nameCells(const SymptomTexts &t)
{
    const std::pair<QPlainTextEdit *, int> heads[] = {{Memo1, scMeridian}, {Memo2, scOrgan},     {Memo4, scHighFirst},
                                                      {Memo3, scHighSecond}, {Memo5, scLowFirst}, {Memo6, scLowSecond}};
    for (const auto &[memo, column] : heads)
        memo->setAccessibleName(SymptomCellName(-1, column, t));
    for (int r = 0; r < kSymptomRows; ++r) {
        for (int c = 0; c < kSymptomColumns; ++c)
            cells_[size_t(r)][size_t(c)]->setAccessibleName(SymptomCellName(r, c, t));
    }
}

TForm6::~TForm6() = default;

void TForm6::applyTexts(const SymptomTexts &t)
{
    Memo1->setPlainText(t.meridian);
    Memo2->setPlainText(t.specificOrgan);
    Memo4->setPlainText(t.firstSymptoms);
    // Each low-conduction head repeats the matching high-conduction head: first with first, second
    // with second.
    Memo5->setPlainText(Memo4->toPlainText());
    Memo3->setPlainText(t.secondSymptoms);
    Memo6->setPlainText(Memo3->toPlainText());
    Label17->setText(t.heighConduction);
    Label23->setText(t.lowConduction);
    nameCells(t);
    for (int r = 0; r < kSymptomRows; ++r) {
        // t.cells starts at scMeridian, so column c reads entry c - scMeridian.
        for (int c = scMeridian; c <= scLowSecond; ++c)
            cells_[size_t(r)][size_t(c)]->setPlainText(t.cells[size_t(r)][size_t(c - scMeridian)]);
    }
}

void TForm6::loadLanguage(const QString &dataDir)
{
    applyTexts(ReadSymptomTexts(LanguageTextReader(dataDir)));
}

void TForm6::layoutRows()
{
    int top = kSymptomFirstTop;
    for (int r = 0; r < kSymptomRows; ++r) {
        int lines = 0;
        // A row is as tall as its cell with the most wrapped lines. With a line height of 13,
        // cells of 1, 3 and 2 lines make the row 39 pixels.
        for (SymptomMemo *memo : cells_[size_t(r)])
            lines = std::max(lines, memo->displayLines());
        const int height = kSymptomLineHeight * lines;
        for (SymptomMemo *memo : cells_[size_t(r)])
            memo->setGeometry(memo->x(), top, memo->width(), height);
        top += height;
    }
    // The bottom margin equals the top offset. The height is at least 1 even when every row has
    // zero height.
    symptomsTableContents->resize(symptomsTableContents->width(), std::max(top + kSymptomFirstTop, 1));
}

void TForm6::FormShow()
{
    // Layout comes first because the texts may have changed with the language since the last
    // showing.
    layoutRows();
    // The dialog is reused, so the colours from an earlier showing are cleared before the new
    // marks are applied.
    for (auto &row : cells_) {
        for (int c = scHighFirst; c <= scLowSecond; ++c)
            row[size_t(c)]->setColor(kSymptomNeutral);
    }
    // With no source, or a test row that cannot be read, the table stays neutral.
    const std::optional<TestStats> stats = source_ ? source_() : std::nullopt;
    if (!stats)
        return;
    const SymptomMarks marks = SymptomMarksOf(*stats);
    for (int r = 0; r < kSymptomRows; ++r) {
        if (marks.high[size_t(r)]) {
            cells_[size_t(r)][scHighFirst]->setColor(kSymptomHigh);
            cells_[size_t(r)][scHighSecond]->setColor(kSymptomHigh);
        }
        if (marks.low[size_t(r)]) {
            cells_[size_t(r)][scLowFirst]->setColor(kSymptomLow);
            cells_[size_t(r)][scLowSecond]->setColor(kSymptomLow);
        }
    }
}

void TForm6::showEvent(QShowEvent *event)
{
    // FormShow runs before the base handler, so the rows and colours are set when the dialog
    // appears.
    FormShow();
    QDialog::showEvent(event);
}
