#include "import/fetchers.h"
#include "xbase/table.h"
