#pragma once

#include "ReportModel.h"

#include <QWidget>

#include <optional>

namespace platform::report {

// Name of a band kind as the designer shows it ("Hauptdaten", "Detaildaten 2").
QString bandKindLabel(BandKind kind);

// The designer's page: the bands as strips of the page, each under a caption,
// with their objects. Selects, adds, moves and resizes objects with the
// mouse (and the arrow keys), and changes a band's height at its lower edge.
class ReportDesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ReportDesignCanvas(ReportTemplate& report, QWidget* parent = nullptr);

    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    double dotsPerMm() const;

    // The object type the next click in a band adds; nullopt selects.
    void setInsertTool(std::optional<ObjectType> tool);
    std::optional<ObjectType> insertTool() const { return m_tool; }

    std::optional<BandKind> selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }  // index in the selected band, -1 for none
    ReportObject* currentObject();
    Band* currentBand();
    void select(std::optional<BandKind> band, int object = -1);
    void deleteSelected();

    // Layout after bands were added or removed, or heights changed elsewhere.
    void relayout();

    // Widget position of a band's area and of an object (for tests and scrolling).
    QRect bandArea(BandKind kind) const;
    QRect objectArea(BandKind kind, int object) const;

Q_SIGNALS:
    void selectionChanged();
    void templateChanged();  // an object or band was added, moved, resized or removed

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };
    // Handles: bit 1 left, 2 top, 4 right, 8 bottom.
    struct Hit {
        std::optional<BandKind> band;
        int object = -1;
        int handle = 0;
        bool bandEdge = false;
        QPointF mm;  // in the band's coordinates
    };

    struct Strip {
        BandKind kind;
        int captionTop;
        int areaTop;
        int areaHeight;
    };

    Hit hitTest(const QPoint& pos) const;
    const Strip* strip(BandKind kind) const;
    QRectF objectRectPx(const Strip& s, const ReportObject& o) const;
    QPointF toBandMm(const Strip& s, const QPoint& pos) const;
    void addObjectAt(BandKind kind, QPointF mm);
    void nudge(double dx, double dy, bool resize);
    static double snap(double mm);

    ReportTemplate& m_report;
    double m_zoom = 1.0;
    QList<Strip> m_strips;
    std::optional<ObjectType> m_tool;
    std::optional<BandKind> m_band;
    int m_object = -1;

    Drag m_drag = Drag::None;
    int m_dragHandle = 0;
    QPointF m_dragStartMm;
    QRectF m_dragStartRect;
    double m_dragStartHeight = 0;
    bool m_dragged = false;
};

}  // namespace platform::report
