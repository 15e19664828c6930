// A file of the program that takes a header of the tests, by its folder
// and by a bare name found through another include path.
#include "support/test_db.h"
#include "generator.h"
#include "db.h"
