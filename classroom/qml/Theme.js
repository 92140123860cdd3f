.pragma library
// Palette and font scale shared by every classroom view.

var accentColor = "#ff5000";
var accentLight = "#fff1ea";
var barColor = "#2b2f36";
var barTextColor = "#f2f2f2";
var toolColor = "#3a3f47";
var toolHoverColor = "#4a505a";
var toolActiveColor = "#ff5000";
var boardColor = "#ffffff";
var areaColor = "#e9ecef";
var popoverColor = "#ffffff";
var textColor = "#222222";
var secondaryTextColor = "#666666";
var lineColor = "#dddddd";
var errorColor = "#e53935";
var okColor = "#2e9d4f";
var warnColor = "#f0a000";
var overlayColor = "#99000000";

function font(families) {
    for (var i = 0; i < families.length; ++i)
        if (families[i] === "Microsoft YaHei")
            return "Microsoft YaHei";
    return "Noto Sans CJK SC";
}

var fontSmall = 12;
var fontNormal = 14;
var fontLarge = 16;
var fontTitle = 18;

// Sizes the views repeat, in pixels.
var radiusSmall = 4;        // buttons and tool tiles
var radiusMedium = 6;       // popovers and cards
var radiusLarge = 8;        // dialogs
var spacingTight = 6;       // between an icon and its label
var spacingNormal = 8;      // between the items of a row or column
var spacingLoose = 10;      // between groups
var panelMargin = 14;       // between a panel's edge and its content
var headerHeight = 44;      // the title bar of a panel
var hoverColor = "#f7f8fa"; // a row under the mouse, a quiet panel
