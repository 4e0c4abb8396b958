#pragma once

#include "ReportModel.h"

#include <QWidget>

#include <optional>

namespace platform::report {

// Name of a band kind as the designer shows it ("Hauptdaten", "Detaildaten 2").
QString bandKindLabel(BandKind kind);

// Objects selected in one band; the last one is the current object.
struct DesignSelection {
    std::optional<BandKind> band;
    QList<int> objects;  // indexes in the band

    bool operator==(const DesignSelection&) const = default;
};

// The designer's page: the bands as strips of the page, each under a caption,
// with their objects. Selects (Ctrl+click adds to the selection), adds, moves and
// resizes objects with the mouse and the arrow keys, moves them into another band
// when dropped there, changes a band's height at its lower edge, and copies and
// pastes objects. Objects stay inside their band and the page's printable width.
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

    std::optional<BandKind> selectedBand() const { return m_selection.band; }
    int selectedObject() const { return m_selection.objects.isEmpty() ? -1 : m_selection.objects.last(); }
    const DesignSelection& selection() const { return m_selection; }
    ReportObject* currentObject();
    Band* currentBand();
    void select(std::optional<BandKind> band, int object = -1);
    void select(const DesignSelection& selection);
    // Adds the object to the selection, or takes it out; another band starts a new selection.
    void toggleSelected(BandKind band, int object);
    // The selected objects, or the band when none is selected.
    void deleteSelected();

    // The selected objects on the clipboard, and pasted from it into the selected band.
    void copySelected();
    bool paste();

    // Layout after bands were added or removed, or heights changed elsewhere.
    void relayout();

    // Widget position of a band's area and of an object (for tests and scrolling).
    QRect bandArea(BandKind kind) const;
    QRect objectArea(BandKind kind, int object) const;

    // Width of the page between its margins, in mm: the room objects stay in.
    double printableWidth() const;

Q_SIGNALS:
    void selectionChanged();
    void templateChanged();  // the template changes while an edit is under way
    // An edit is complete (one step to undo); edits of the same `merge` key in a row are one step.
    void edited(const QString& merge);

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
    const Strip* stripAt(int y) const;
    QRectF objectRectPx(const Strip& s, const ReportObject& o) const;
    QPointF toBandMm(const Strip& s, const QPoint& pos) const;
    void addObjectAt(BandKind kind, QPointF mm);
    void nudge(double dx, double dy, bool resize);
    void moveSelection(QPointF delta);
    void dropIntoBand(BandKind target, QPointF pointerMm);
    // The rect inside the band and the printable width: a moved one shifted back, a resized one cut at the edge.
    QRectF keptInside(QRectF rect, const Band& band, bool line, bool resizing) const;
    static double snap(double mm);

    ReportTemplate& m_report;
    double m_zoom = 1.0;
    QList<Strip> m_strips;
    std::optional<ObjectType> m_tool;
    DesignSelection m_selection;

    Drag m_drag = Drag::None;
    int m_dragHandle = 0;
    QPointF m_dragStartMm;
    QList<QRectF> m_dragStartRects;  // of the selected objects
    double m_dragStartHeight = 0;
    bool m_dragged = false;
    std::optional<BandKind> m_dropBand;  // another band under the pointer while moving
};

}  // namespace platform::report
