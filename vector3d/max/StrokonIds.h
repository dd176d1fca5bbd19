// The plug-in's class id and the ids of its resources and controls, shared by the sources and
// the resource script.
#pragma once

#ifndef RC_INVOKED
#include "sdk/max/MaxTypes.h"

// The renderer class; the same id keys the per-node style chunks.
const Class_ID kStrokonClassId(0x7CB917B8, 0x36021843);
// The dummy material made for a node without one.
const Class_ID kDummyMaterialClassId(0x20D5031E, 0x2047392F);
#endif

// Strings.
#define IDS_YES 1
#define IDS_NO 2
#define IDS_LIB_DESCRIPTION 3

// Dialogs.
#define IDD_RENDER_PARAMS 101
#define IDD_RENDER_PROGRESS 102
#define IDD_STYLE_ROLLUP 103
#define IDD_ABOUT 18001

// Pictures, cursors, the progress animation and the menu.
#define IDB_SIDEBAR 110
#define IDB_SIDEBAR_8BIT 138
#define IDB_MIXED_PATTERN 126
#define IDB_ABOUT 18001
#define IDB_SPLASH 18004
#define IDC_HAND_CURSOR 18004
#define IDC_APPLY_CURSOR 128
#define IDC_REFUSE_CURSOR 129
#define IDR_PROGRESS_ANIMATION 19000
#define IDR_STROKON_MENU 7500

// The link control of the parameter page and the about box.
#define IDC_WEB_LINK 100

// Parameter page and progress page.
#define IDC_SIDEBAR 1074
#define IDC_OUTPUT_GROUP 1014
#define IDC_OUTPUT_LIST 1018
#define IDC_FILE_NAME_LABEL 1037
#define IDC_FILE_NAME 1038
#define IDC_BROWSE 1013
#define IDC_STYLE_GROUP 1015
#define IDC_FILLED 1029
#define IDC_HIDE_OUTLINES 1030
#define IDC_INTERSECTIONS 1024
#define IDC_HIGHLIGHTS 1023
#define IDC_VALUE_FILLED 1032
#define IDC_VALUE_LINES 1031
#define IDC_VALUE_HIGHLIGHTS 1006
#define IDC_VALUE_INTERSECTIONS 1007
#define IDC_PROGRESS_ANIMATION 1042

// Style rollup.
#define IDC_OUTLINE_WIDTH 1057
#define IDC_OUTLINE_SWATCH 1049
#define IDC_HIGHLIGHT_GROUP 1070
#define IDC_HIGHLIGHT_WIDTH 1056
#define IDC_HIGHLIGHT_SWATCH 1048
#define IDC_USE_OUTLINE_STYLE 1061
#define IDC_BREAK_ANGLE_LABEL 1069
#define IDC_BREAK_ANGLE_EDIT 1067
#define IDC_BREAK_ANGLE_SPINNER 1068
#define IDC_APPLY_GROUP 1072
#define IDC_APPLY_IN_SCENE 1053
#define IDC_APPLY_BY_NAME 1052
#define IDC_MESH_GROUP 1071
#define IDC_RENDER_BACK_FACES 1025
#define IDC_END_OF_STANDARD 1073

// Menu commands.
#define IDM_PRODUCTION_RENDERER 17103
#define IDM_PRODUCTION_FILLS 17018
#define IDM_PRODUCTION_OUTLINES 17015
#define IDM_PRODUCTION_INTERSECTIONS 17016
#define IDM_PRODUCTION_HIGHLIGHTS 17017
#define IDM_DRAFT_RENDERER 17104
#define IDM_DRAFT_FILLS 17014
#define IDM_DRAFT_OUTLINES 17011
#define IDM_DRAFT_INTERSECTIONS 17012
#define IDM_DRAFT_HIGHLIGHTS 17013
#define IDM_SHOW_ADVANCED 40008
#define IDM_HELP 40009
#define IDM_ABOUT 17001

// The maker's web page behind the link controls.
#define STROKON_WEB_ADDRESS "http://www.strokon3d.example/"
