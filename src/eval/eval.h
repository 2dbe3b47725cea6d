// Static evaluation.
#pragma once

extern int lazy_margin;
