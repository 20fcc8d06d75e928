#pragma once
// The film of an open-point mode. The films were Flash movies, which Linux does not play:
// this control keeps the film's path (Movie) and its background colour (BackgroundColor,
// 0xRRGGBB) and shows, on that colour, the picture beside the film: the same name with the
// extension ".gif" (animated) or ".png", when there is one. A film without a picture leaves
// the area in its background colour.

#include <QPointer>
#include <QWidget>

class QMovie;

class TFilmWidget : public QWidget {
    Q_OBJECT
public:
    explicit TFilmWidget(QWidget *parent = nullptr);
    ~TFilmWidget() override;

    QString Movie() const { return movie_; }
    void setMovie(const QString &path);
    int BackgroundColor() const { return background_; }
    void setBackgroundColor(int rrggbb);
    // The picture file shown for the film (empty when there is none).
    QString pictureFile() const { return pictureFile_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString movie_;
    QString pictureFile_;
    int background_ = 0xFFFFFF;
    QPixmap still_;
    QMovie *animation_ = nullptr;
};
