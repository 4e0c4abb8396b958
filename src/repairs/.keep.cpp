// repairs
