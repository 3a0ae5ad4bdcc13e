FAVFOOD 01 pizza* sushi taco* curry *
FAVFOOD 02 y* n* *
PETS    01 y* n*
PETS    02 a b c d e *
BBSPOLL 01 *friend* bbs^list *
BBSPOLL 02 a b c d e *
BBSPOLL 03 d* w* m* *
BBSPOLL 04 1 2 3 4 5 *
