#pragma once

#include "platform/ui/Report.h"

#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <memory>

// A paint device that keeps where every text was drawn: the text and the rectangle its letters
// take (ascent to descent, advance wide), in the device's pixels at 96 per inch. What a widget,
// a chart or a report page paints on it is what it would paint on the screen or the paper.
class DrawnTexts : public QPaintDevice
{
public:
    struct Text {
        QString text;
        QRectF box;
    };

    explicit DrawnTexts(QSize size)
        : m_size(size), m_engine(std::make_unique<Engine>(this))
    {
    }
    ~DrawnTexts() override = default;

    QPaintEngine *paintEngine() const override { return m_engine.get(); }
    QList<Text> texts;

    // The drawn texts that are one of wanted.
    QList<Text> Only(const QStringList &wanted) const
    {
        QList<Text> found;
        for (const Text &t : texts)
            if (wanted.contains(t.text))
                found.append(t);
        return found;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return qRound(m_size.width() * 25.4 / 96.0);
        case PdmHeightMM: return qRound(m_size.height() * 25.4 / 96.0);
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(DrawnTexts *owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        // Only texts are kept; everything else is drawn nowhere.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            m_owner->texts.append({item.text(), m_transform.mapRect(box)});
        }
        Type type() const override { return User; }

    private:
        DrawnTexts *m_owner;
        QTransform m_transform;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};

// A report's pages painted onto DrawnTexts, one per page.
class DrawnTextsCanvas : public TReportCanvas
{
public:
    explicit DrawnTextsCanvas(QSize pageSize) : m_pageSize(pageSize) {}
    QPainter *NewPage() override
    {
        Finish();
        pages.push_back(std::make_unique<DrawnTexts>(m_pageSize));
        m_painter = std::make_unique<QPainter>(pages.back().get());
        return m_painter.get();
    }
    void Finish() override { m_painter.reset(); }
    std::vector<std::unique_ptr<DrawnTexts>> pages;

private:
    QSize m_pageSize;
    std::unique_ptr<QPainter> m_painter;
};

// Pairs of the texts that meet: a text needs a pixel of air on either side, or two read as one.
inline QStringList TextsMeeting(const QList<DrawnTexts::Text> &texts)
{
    QStringList faults;
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            if (texts[i].box.adjusted(-1, 0, 1, 0).intersects(texts[j].box))
                faults << QStringLiteral("\"%1\" at %2,%3 meets \"%4\" at %5,%6")
                              .arg(texts[i].text).arg(texts[i].box.x()).arg(texts[i].box.y())
                              .arg(texts[j].text).arg(texts[j].box.x()).arg(texts[j].box.y());
    return faults;
}
