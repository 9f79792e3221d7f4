#pragma once

#include <QPixmap>
#include <QWidget>

namespace zuvalo::gui {

// Loads a 24-bit picture whose fuchsia pixels are transparent, as a pixmap with alpha. On screens
// of more than one device pixel per pixel its "@2x" drawing is taken where there is one.
QPixmap KeyedPixmap(const QString& resource);

// A picture control: takes the size of its picture and draws it with its transparency.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture); // drawn at the next paint
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

// A strip of equal-sized keyed pictures, stored side by side in one 24-bit picture; `width` and
// `height` are in pixels of the 1x strip (its "@2x" drawing is taken as KeyedPixmap takes it).
class TImageList {
public:
    TImageList(const QString& resource, int width, int height);

    int count() const { return static_cast<int>(m_pictures.size()); }
    const QPixmap& picture(int index) const { return m_pictures.at(static_cast<size_t>(index)); }

private:
    std::vector<QPixmap> m_pictures;
};

} // namespace zuvalo::gui
