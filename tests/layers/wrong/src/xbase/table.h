#include "reader/controls.h"
