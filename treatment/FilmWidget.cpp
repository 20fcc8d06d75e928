/*
 * Shows the picture that sits beside a film path, centred and scaled with its aspect ratio kept,
 * on a filled background colour. setMovie looks for a GIF with the same base name and plays it if
 * it is valid, and otherwise falls back to a readable PNG. paintEvent decodes the PNG into still_
 * the first time it draws, then draws the current animation frame or the still.
 */
#include "treatment/FilmWidget.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QPainter>

TFilmWidget::TFilmWidget(QWidget *parent) : QWidget(parent) {}

TFilmWidget::~TFilmWidget() = default;

void TFilmWidget::setMovie(const QString &path)
{
    movie_ = path;
    pictureFile_.clear();
    still_ = QPixmap();
    // The old animation is deleted and nulled before the new file is looked at, so a film without
    // a GIF falls back to the still.
    delete animation_;
    animation_ = nullptr;
    const QFileInfo film(path);
    const QString base = film.path() + u'/' + film.completeBaseName();
    const QString gif = base + QStringLiteral(".gif");
    const QString png = base + QStringLiteral(".png");
    if (QFileInfo(gif).isFile()) {
        animation_ = new QMovie(gif, QByteArray(), this);
        if (animation_->isValid()) {
            pictureFile_ = gif;
            // Each new GIF frame schedules a repaint; qOverload selects the update() overload that
            // takes no arguments.
            connect(animation_, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
            animation_->start();
        } else {
            delete animation_;
            animation_ = nullptr;
        }
    }
    // The still picture is decoded when the film is first drawn.
    if (pictureFile_.isEmpty() && QFileInfo(png).isFile() && QImageReader(png).canRead())
        pictureFile_ = png;
    update();
}

void TFilmWidget::setBackgroundColor(int rrggbb)
{
    background_ = rrggbb;
    update();
}

void TFilmWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(QRgb(background_)));
    if (!animation_ && still_.isNull() && !pictureFile_.isEmpty())
        still_.load(pictureFile_);
    const QPixmap frame = animation_ ? animation_->currentPixmap() : still_;
    if (frame.isNull())
        return;
    // Example: a 200x100 frame in a 264x500 widget scales to 264x132 and is drawn at y =
    // (500-132)/2 = 184.
    const QSize s = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.drawPixmap(target, frame);
}
