#pragma once
// The classic constants of the view layer: standard commands, state bits,
// options, grow and drag modes, window flags and palette modes. The message
// box flags and the four dialog results live in shared/DrDef.h, because the
// engine names them too; they are reused here, not redefined.

#include "shared/DrDef.h"
#include "shared/Types.h"
#include "tv/platform/TEvent.h"

// Standard commands (the layer keeps 0..99 and 256..269; the program owns
// 100..255, 270 and 1000 and above). Only 0..255 can be disabled.
constexpr Word cmValid = 0;
constexpr Word cmQuit = 1;
constexpr Word cmError = 2;
constexpr Word cmMenu = 3;
constexpr Word cmClose = 4;
constexpr Word cmZoom = 5;
constexpr Word cmResize = 6;
constexpr Word cmNext = 7;
constexpr Word cmPrev = 8;
constexpr Word cmHelp = 9;
// cmOK 10, cmCancel 11, cmYes 12, cmNo 13: shared/DrDef.h
constexpr Word cmDefault = 14;
constexpr Word cmCut = 20;
constexpr Word cmCopy = 21;
constexpr Word cmPaste = 22;
constexpr Word cmUndo = 23;
constexpr Word cmClear = 24;
constexpr Word cmTile = 25;
constexpr Word cmCascade = 26;
constexpr Word cmSave = 32;
constexpr Word cmSaveAs = 33;
constexpr Word cmDosShell = 36;
constexpr Word cmCloseAll = 37;
constexpr Word cmFind = 82;
constexpr Word cmReplace = 83;
constexpr Word cmSearchAgain = 84;

// Standard broadcasts.
constexpr Word cmReceivedFocus = 50;
constexpr Word cmReleasedFocus = 51;
constexpr Word cmCommandSetChanged = 52;
constexpr Word cmScrollBarChanged = 53;
constexpr Word cmScrollBarClicked = 54;
constexpr Word cmSelectWindowNum = 55;
constexpr Word cmListItemSelected = 56;
// A focused button takes the default role from the default button while it
// holds the focus, and gives it back when it leaves.
constexpr Word cmGrabDefault = 61;
constexpr Word cmReleaseDefault = 62;

// State bits.
constexpr Word sfVisible = 0x001;
constexpr Word sfCursorVis = 0x002;
constexpr Word sfCursorIns = 0x004;
constexpr Word sfShadow = 0x008;
constexpr Word sfActive = 0x010;
constexpr Word sfSelected = 0x020;
constexpr Word sfFocused = 0x040;
constexpr Word sfDragging = 0x080;
constexpr Word sfDisabled = 0x100;
constexpr Word sfModal = 0x200;
constexpr Word sfDefault = 0x400;
constexpr Word sfExposed = 0x800;

// Options.
constexpr Word ofSelectable = 0x001;
constexpr Word ofTopSelect = 0x002;
constexpr Word ofFirstClick = 0x004;
constexpr Word ofFramed = 0x008;
constexpr Word ofPreProcess = 0x010;
constexpr Word ofPostProcess = 0x020;
constexpr Word ofBuffered = 0x040;
constexpr Word ofTileable = 0x080;
constexpr Word ofCenterX = 0x100;
constexpr Word ofCenterY = 0x200;
constexpr Word ofCentered = 0x300;
constexpr Word ofValidate = 0x400;

// Grow modes.
constexpr Byte gfGrowLoX = 0x01;
constexpr Byte gfGrowLoY = 0x02;
constexpr Byte gfGrowHiX = 0x04;
constexpr Byte gfGrowHiY = 0x08;
constexpr Byte gfGrowAll = 0x0F;
constexpr Byte gfGrowRel = 0x10;

// Drag modes.
constexpr Byte dmDragMove = 0x01;
constexpr Byte dmDragGrow = 0x02;
constexpr Byte dmLimitLoX = 0x10;
constexpr Byte dmLimitLoY = 0x20;
constexpr Byte dmLimitHiX = 0x40;
constexpr Byte dmLimitHiY = 0x80;
constexpr Byte dmLimitAll = 0xF0;

// Help contexts.
constexpr Word hcNoContext = 0;
constexpr Word hcDragging = 1;

// Scroll bar parts.
constexpr int sbLeftArrow = 0;
constexpr int sbRightArrow = 1;
constexpr int sbPageLeft = 2;
constexpr int sbPageRight = 3;
constexpr int sbUpArrow = 4;
constexpr int sbDownArrow = 5;
constexpr int sbPageUp = 6;
constexpr int sbPageDown = 7;
constexpr int sbIndicator = 8;

// StandardScrollBar options.
constexpr Word sbHorizontal = 0x000;
constexpr Word sbVertical = 0x001;
constexpr Word sbHandleKeyboard = 0x002;

// Window flags, window palettes, number.
constexpr Byte wfMove = 0x01;
constexpr Byte wfGrow = 0x02;
constexpr Byte wfClose = 0x04;
constexpr Byte wfZoom = 0x08;
constexpr Integer wnNoNumber = 0;
constexpr Integer wpBlueWindow = 0;
constexpr Integer wpCyanWindow = 1;
constexpr Integer wpGrayWindow = 2;

// Dialog palettes.
constexpr Integer dpBlueDialog = 0;
constexpr Integer dpCyanDialog = 1;
constexpr Integer dpGrayDialog = 2;

// Application palette modes.
constexpr Integer apColor = 0;
constexpr Integer apBlackWhite = 1;
constexpr Integer apMonochrome = 2;

// Button flags.
constexpr Byte bfNormal = 0x00;
constexpr Byte bfDefault = 0x01;
constexpr Byte bfLeftJust = 0x02;
constexpr Byte bfBroadcast = 0x04;
constexpr Byte bfGrabFocus = 0x08;

// Event groups routed in phases (focused) and by position.
constexpr Word focusedEvents = evKeyboard | evCommand;
constexpr Word positionalEvents = evMouse;

// The attribute of a palette index that maps nowhere: loud on purpose.
constexpr Byte ErrorAttr = 0xCF;
// The attribute of the cells under a shadow.
constexpr Byte ShadowAttr = 0x08;
// Where a shadow falls: columns to the right, lines down.
constexpr int ShadowSizeX = 2;
constexpr int ShadowSizeY = 1;

// The widest line a view draws.
constexpr int MaxViewWidth = 512;
