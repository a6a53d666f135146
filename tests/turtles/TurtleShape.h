// The built-in turtle made from its picture source (data/turtle/turtle.txt): the picture
// turned by 0, 10 ... 350 degrees with RotatePicture, one frame set each, style heading.
#pragma once
#include <string>

class tLogoImage;

tLogoImage* TurtleShapeFromText(const std::string& text);
// The container the resource holds: the image at compression level 1.
std::string TurtleResourceBytes(const std::string& text);
