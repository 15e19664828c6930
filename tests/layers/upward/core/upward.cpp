// A file of the lowest layer that reaches up into a subsystem.
#include "masters/products.h"
#include "core/db.h"
