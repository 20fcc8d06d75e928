// A library that lies beside OriginOpener.cpp's and is found only through its RUNPATH $ORIGIN.

extern "C" __attribute__((visibility("default"))) int q7_origin_sibling_answer()
{
    return 42;
}
