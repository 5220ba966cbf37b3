#include "graph/drawpen/pen.h"
