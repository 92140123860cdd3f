import QtQuick 2.7
import "Theme.js" as Theme

// Shapes pop-over: ellipse (1), line (2), triangle (3), quadrilateral (4).
PopoverFrame {
    id: shapes
    objectName: "graphicWidget"
    title: qsTr("图形")
    signal shapeChosen(int shape)

    Row {
        spacing: 8 * shapes.heightRates
        Repeater {
            model: [{ shape: 1, icon: "ellipse", tip: qsTr("椭圆") },
                    { shape: 2, icon: "line", tip: qsTr("直线") },
                    { shape: 3, icon: "triangle", tip: qsTr("三角形") },
                    { shape: 4, icon: "quad", tip: qsTr("四边形") }]
            ToolIconButton {
                objectName: "shape" + modelData.shape
                size: 44 * shapes.heightRates
                baseColor: Theme.toolColor
                icon: modelData.icon
                tip: modelData.tip
                onClicked: shapes.shapeChosen(modelData.shape)
            }
        }
    }
}
