// Scrollbars of objects whose content is larger than their client area.
#pragma once

struct GuiObject;

// Shows, hides and places the object's scrollbars for its content size.
void layout_scrollbars(GuiObject* obj);
