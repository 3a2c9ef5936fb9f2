#pragma once

#include "document/PictureStamp.h"
#include "registration/Outline.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One outline of a work: its name, role, closing, points with everything
// their clicks decided, and both lists' text exactly as shown.
struct TWorkOutline {
    QString name;
    QString label;        // free text, empty unless given
    bool hole = false;
    bool corners = false; // its points lie on pixel corners, not on pixels
    std::optional<TClosing> closing;
    std::vector<TOutlinePoint> points;
    QString commaText;
    QString assignmentText;
    friend bool operator==(const TWorkOutline&, const TWorkOutline&);
};

// Everything a window's work is made of, without pixels: the picture is
// always the original drawn on by the outlines.
struct TWork {
    // The picture: a blank white bitmap, or a file.
    bool blank = true;
    int32_t width = 0;
    int32_t height = 0;
    QString relativePath; // from the work file's folder, '/' between names
    QString absolutePath;
    TPictureStamp stamp;
    // The work file this work is (an autosave's or a kept work's: where
    // Ctrl+S writes it once it is back); empty for a work never saved, and
    // in a work file itself.
    QString workFile;

    std::vector<TWorkOutline> outlines;
    int current = 0;

    // The view and the choices that shape the next click.
    int zoomIndex = 0;      // 0..7: 100 % to 800 %
    int32_t xOffset = 0;    // the origin offsets
    int32_t yOffset = 0;
    bool edgeRelative = false;
    bool cross = false;
    bool lineMode = false;
    bool snapping = true;
    int penColorIndex = 0;  // 0..15
    int penWidthIndex = 0;  // 0..4

    // Whether any outline has a point, or any list holds text.
    bool hasContent() const;
    int pointCount() const;
    friend bool operator==(const TWork&, const TWork&);
};
