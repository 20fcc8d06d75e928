#pragma once
// Windows of the online services: update, web pages, online graph, forum agreement and messages.

#include "online/ForumDialogs.h"
#include "online/Form9.h"
#include "online/UpdateForm.h"
#include "online/WebPageForms.h"
