#include "gui/scrollbar.h"

#include "gui/gui_object.h"

// Objects that ask for no scrollbar have none to lay out.
void layout_scrollbars(GuiObject*) {}
