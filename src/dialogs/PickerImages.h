#pragma once

#include <QIcon>

// The picker's image list imDirSel: 0 to 4 the icons of the five subfolder choices, 5 the ticked
// and 6 the empty folder mark, 7 the icon of choice 0 as the legend shows it. Each icon shows the
// same image when its row is selected.
QIcon PickerImage(int index);
