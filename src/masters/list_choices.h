// A printed master list that a list form offers as one of its options.
#pragma once

#include <QString>

namespace tarvo::masters {

struct ListChoice {
    QString control;    // the option's name on the form
    QString caption;    // the option's caption
    QString base_name;  // the template, without the layout suffix
    QString heading;    // formula hd1, in single quotes
    bool group_tree = false;
};

}  // namespace tarvo::masters
