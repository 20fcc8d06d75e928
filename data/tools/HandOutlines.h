#pragma once
// The two general hand pictures shipped beside the program: hands.jpg (both palms) and
// hands2.jpg (both backs of the hands), simple outlines drawn from one hand shape.

#include <QImage>

QImage DrawHandOutlines(bool palms);
