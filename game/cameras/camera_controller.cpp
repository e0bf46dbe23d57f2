#include "game/cameras/camera_controller.h"
