#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>

// Where a point of a window lies, in the window system's hit codes.
enum THitCode : int {
    HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3, HTMINBUTTON = 8, HTMAXBUTTON = 9,
    HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
    HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20, HTHELP = 21,
};

// The sizing parts of a frame: for each hit code, the edges a drag there
// resizes and the cursor it shows. The hit test, the start of a resize and
// the cursor all read this one table.
struct TFrameZone {
    THitCode code;
    Qt::Edges edges;
    Qt::CursorShape cursor;
};

inline constexpr TFrameZone FrameZones[] = {
    {HTLEFT, Qt::LeftEdge, Qt::SizeHorCursor},
    {HTRIGHT, Qt::RightEdge, Qt::SizeHorCursor},
    {HTTOP, Qt::TopEdge, Qt::SizeVerCursor},
    {HTBOTTOM, Qt::BottomEdge, Qt::SizeVerCursor},
    {HTTOPLEFT, Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},
    {HTBOTTOMRIGHT, Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor},
    {HTTOPRIGHT, Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor},
    {HTBOTTOMLEFT, Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor},
};

// The zone of a hit code, or null for the codes that size nothing.
const TFrameZone* ZoneOfCode(int code);
// The zone of a set of edges, or null when it names none.
const TFrameZone* ZoneOfEdges(Qt::Edges edges);

// The edges a window point lies on: within the frame inset of an edge; the
// corners reach `cornerReach` pixels along each edge from the corner.
Qt::Edges EdgesAt(QPoint p, QSize window, QPoint inset, int cornerReach);
