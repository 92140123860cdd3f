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
