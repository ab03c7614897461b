#include "rt_closed_fds.hpp"
