<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Calib</name>
    <message>
        <source>读校准参数成功</source>
        <translation>Calibration table read</translation>
    </message>
    <message>
        <source>                x1(adc)      y1(模拟量)   x2(adc)      y2(模拟量)</source>
        <translation>                x1(adc)      y1(analog)   x2(adc)      y2(analog)</translation>
    </message>
    <message>
        <source>复制X1档位的校准参数到其他档位</source>
        <translation>Copied the X1 range&apos;s calibration to the other ranges</translation>
    </message>
    <message>
        <source>未读到校准参数, 没有复制到其他量程</source>
        <translation>The calibration table has not been read; nothing was copied to the other ranges</translation>
    </message>
    <message>
        <source>CH1电压校准点1</source>
        <translation>CH1 voltage calibration point 1</translation>
    </message>
    <message>
        <source>CH1电压校准点2</source>
        <translation>CH1 voltage calibration point 2</translation>
    </message>
    <message>
        <source>CH2电压校准点1</source>
        <translation>CH2 voltage calibration point 1</translation>
    </message>
    <message>
        <source>CH2电压校准点2</source>
        <translation>CH2 voltage calibration point 2</translation>
    </message>
    <message>
        <source>负载电压校准点1</source>
        <translation>Load voltage calibration point 1</translation>
    </message>
    <message>
        <source>负载电压校准点2</source>
        <translation>Load voltage calibration point 2</translation>
    </message>
    <message>
        <source>负载电流1校准点1</source>
        <translation>Load current 1 calibration point 1</translation>
    </message>
    <message>
        <source>负载电流1校准点2</source>
        <translation>Load current 1 calibration point 2</translation>
    </message>
    <message>
        <source>负载电流1校准点3</source>
        <translation>Load current 1 calibration point 3</translation>
    </message>
    <message>
        <source>负载电流1校准点4</source>
        <translation>Load current 1 calibration point 4</translation>
    </message>
    <message>
        <source>负载电流2校准点1</source>
        <translation>Load current 2 calibration point 1</translation>
    </message>
    <message>
        <source>负载电流2校准点2</source>
        <translation>Load current 2 calibration point 2</translation>
    </message>
    <message>
        <source>负载电流2校准点3</source>
        <translation>Load current 2 calibration point 3</translation>
    </message>
    <message>
        <source>负载电流2校准点4</source>
        <translation>Load current 2 calibration point 4</translation>
    </message>
    <message>
        <source>TVCC电压校准点1</source>
        <translation>TVCC voltage calibration point 1</translation>
    </message>
    <message>
        <source>TVCC电压校准点2</source>
        <translation>TVCC voltage calibration point 2</translation>
    </message>
    <message>
        <source>TVCC电流校准点1</source>
        <translation>TVCC current calibration point 1</translation>
    </message>
    <message>
        <source>TVCC电流校准点2</source>
        <translation>TVCC current calibration point 2</translation>
    </message>
    <message>
        <source>TVCC电流校准点3</source>
        <translation>TVCC current calibration point 3</translation>
    </message>
    <message>
        <source>TVCC电流校准点4</source>
        <translation>TVCC current calibration point 4</translation>
    </message>
    <message>
        <source>NTC电阻准点1</source>
        <translation>NTC resistance calibration point 1</translation>
    </message>
    <message>
        <source>NTC电阻准点2</source>
        <translation>NTC resistance calibration point 2</translation>
    </message>
    <message>
        <source>NTC电阻准点3</source>
        <translation>NTC resistance calibration point 3</translation>
    </message>
    <message>
        <source>NTC电阻准点4</source>
        <translation>NTC resistance calibration point 4</translation>
    </message>
    <message>
        <source>%1 %2 = %3 超出16位范围 (%4..%5)，未发送</source>
        <translation>%1 %2 = %3 is outside the 16-bit range (%4..%5), not sent</translation>
    </message>
    <message>
        <source>%1 %2 = %3 超出16位范围 (%4..%5)，未写入</source>
        <translation>%1 %2 = %3 is outside the 16-bit range (%4..%5), not written</translation>
    </message>
    <message>
        <source>第1点</source>
        <translation>Point 1</translation>
    </message>
    <message>
        <source>第2点</source>
        <translation>Point 2</translation>
    </message>
    <message>
        <source>DAC电压</source>
        <translation>DAC voltage</translation>
    </message>
    <message>
        <source>第3点</source>
        <translation>Point 3</translation>
    </message>
    <message>
        <source>第4点</source>
        <translation>Point 4</translation>
    </message>
    <message>
        <source>DAC电流</source>
        <translation>DAC current</translation>
    </message>
    <message>
        <source>执行异常 0x%1</source>
        <translation>Exception reply 0x%1</translation>
    </message>
    <message>
        <source>写入成功. 06H指令, 寄存器0x%1 = 0x%2</source>
        <translation>Written. 06H request, register 0x%1 = 0x%2</translation>
    </message>
    <message>
        <source>写入成功. 10H指令, 寄存器0x%1</source>
        <translation>Written. 10H request, register 0x%1</translation>
    </message>
</context>
<context>
    <name>Discovery</name>
    <message>
        <source>请选择一个终端</source>
        <translation>Choose a device</translation>
    </message>
    <message>
        <source>本机IP地址格式错误</source>
        <translation>The device IP address is not valid</translation>
    </message>
    <message>
        <source>子网掩码格式错误</source>
        <translation>The subnet mask is not valid</translation>
    </message>
    <message>
        <source>网关地址格式错误</source>
        <translation>The gateway address is not valid</translation>
    </message>
    <message>
        <source>本机端口号格式错误</source>
        <translation>The device port is not valid</translation>
    </message>
    <message>
        <source>管理系统IP地址格式错误</source>
        <translation>The server IP address is not valid</translation>
    </message>
    <message>
        <source>管理系统端口号格式错误</source>
        <translation>The server port is not valid</translation>
    </message>
</context>
<context>
    <name>Link</name>
    <message>
        <source>读取数据异常</source>
        <translation>Error while reading data</translation>
    </message>
    <message>
        <source>执行UserCmd异常</source>
        <translation>Error while running UserCmd</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>Serial port disconnected</translation>
    </message>
    <message>
        <source>串口已重新连接</source>
        <translation>Serial port reconnected</translation>
    </message>
    <message>
        <source>任务队列已满，写寄存器0x%1被拒绝</source>
        <translation>The task queue is full: the write of register 0x%1 was refused</translation>
    </message>
    <message>
        <source>任务队列已满，写寄存器0x%1等%2个请求被拒绝</source>
        <translation>The task queue is full: %2 requests, among them the write of register 0x%1, were refused</translation>
    </message>
    <message>
        <source>%1（共%2次，已恢复）</source>
        <translation>%1 (%2 times, recovered)</translation>
    </message>
    <message>
        <source>分析数据异常</source>
        <translation>Error while parsing a reply</translation>
    </message>
</context>
<context>
    <name>Lua</name>
    <message>
        <source>Lua程序含有GBK无法表示的字符：%1，未发送</source>
        <translation>The Lua program holds characters GBK cannot represent: %1; not sent</translation>
    </message>
    <message>
        <source>Lua程序过长：%1 字节，最多 %2 字节，未发送</source>
        <translation>The Lua program is too long: %1 bytes, at most %2 bytes; not sent</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source>文件过大(&gt;32K)</source>
        <translation>The file is too large (&gt;32K)</translation>
    </message>
    <message>
        <source>打开UDP 监听端口%1</source>
        <translation>Listen on UDP port %1</translation>
    </message>
    <message>
        <source>UDP %1监听端口已打开</source>
        <translation>Listening on UDP port %1</translation>
    </message>
    <message>
        <source>UDP %1监听端口已关闭</source>
        <translation>Stopped listening on UDP port %1</translation>
    </message>
    <message>
        <source>UDP %1监听端口打开失败：%2</source>
        <translation>Cannot listen on UDP port %1: %2</translation>
    </message>
    <message>
        <source>

普通用户不能监听1024以下的端口。两种办法任选其一：
1. 在app.ini的[Lua]段把ListenPort改为1024以上的端口（例如ListenPort=7777），并让仪器把Lua输出发到这个端口；
2. 允许本程序监听低端口：sudo setcap &apos;cap_net_bind_service=+ep&apos; %1</source>
        <translation>

An ordinary user cannot listen on ports below 1024. Either:
1. set ListenPort in the [Lua] section of app.ini to a port above 1024 (for example ListenPort=7777) and have the instrument send its Lua output to that port; or
2. allow this program to listen on low ports: sudo setcap &apos;cap_net_bind_service=+ep&apos; %1</translation>
    </message>
    <message>
        <source>UDP %1监听端口：数据来得过快，%2个数据报未显示</source>
        <translation>UDP port %1: data came too fast, %2 datagrams not shown</translation>
    </message>
</context>
<context>
    <name>Outputs</name>
    <message>
        <source>%1%2 超出范围（%3 到 %4），未发送</source>
        <translation>%1 %2 is out of range (%3 to %4); not sent</translation>
    </message>
    <message>
        <source>直流电压（mV）：</source>
        <translation>DC voltage (mV):</translation>
    </message>
    <message>
        <source>直流电流（uA）：</source>
        <translation>DC current (uA):</translation>
    </message>
    <message>
        <source>TVCC输出电压（V）：“%1”不是数字，未发送</source>
        <translation>TVCC output voltage (V): &quot;%1&quot; is not a number; not sent</translation>
    </message>
    <message>
        <source>TVCC输出电压（V）：%1 超出范围（0 到 65.535），未发送</source>
        <translation>TVCC output voltage (V): %1 is out of range (0 to 65.535); not sent</translation>
    </message>
    <message>
        <source>%1：“%2”不是整数，未发送</source>
        <translation>%1: &quot;%2&quot; is not an integer; not sent</translation>
    </message>
    <message>
        <source>%1：%2 超出范围（%3 到 %4），未发送</source>
        <translation>%1: %2 is out of range (%3 to %4); not sent</translation>
    </message>
    <message>
        <source>波形个数</source>
        <translation>Periods</translation>
    </message>
    <message>
        <source>幅度Vpp(mV)</source>
        <translation>Amplitude Vpp (mV)</translation>
    </message>
    <message>
        <source>直流偏移(mV)</source>
        <translation>DC offset (mV)</translation>
    </message>
    <message>
        <source>频率(Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>占空比</source>
        <translation>Duty cycle</translation>
    </message>
    <message>
        <source>输出已打开</source>
        <translation>Output on</translation>
    </message>
    <message>
        <source>输出已关闭</source>
        <translation>Output off</translation>
    </message>
    <message>
        <source>幅度Vpp(mV)：</source>
        <translation>Amplitude Vpp (mV):</translation>
    </message>
    <message>
        <source>直流偏移(mV)：</source>
        <translation>DC offset (mV):</translation>
    </message>
    <message>
        <source>0-无波形</source>
        <translation>0-None</translation>
    </message>
    <message>
        <source>1-正弦波</source>
        <translation>1-Sine</translation>
    </message>
    <message>
        <source>2-方波</source>
        <translation>2-Square</translation>
    </message>
    <message>
        <source>3-三角波</source>
        <translation>3-Triangle</translation>
    </message>
    <message>
        <source>无限（循环输出）</source>
        <translation>Endless (repeat)</translation>
    </message>
    <message>
        <source>输出关闭</source>
        <translation>Output off</translation>
    </message>
    <message>
        <source>输出电平超出范围：低电平 %1 mV、高电平 %2 mV，须在 %3 到 %4 mV 之间，未发送</source>
        <translation>Output level out of range: low level %1 mV, high level %2 mV, must be between %3 and %4 mV; not sent</translation>
    </message>
</context>
<context>
    <name>Scope</name>
    <message>
        <source>无样本</source>
        <translation>no samples</translation>
    </message>
    <message>
        <source>无采样率</source>
        <translation>no sample rate</translation>
    </message>
    <message>
        <source>信号无幅度</source>
        <translation>no amplitude</translation>
    </message>
    <message>
        <source>无边沿</source>
        <translation>no edge</translation>
    </message>
    <message>
        <source>不足一个周期</source>
        <translation>less than one period</translation>
    </message>
    <message>
        <source>无完整脉冲</source>
        <translation>no whole pulse</translation>
    </message>
    <message>
        <source>边沿快于采样间隔</source>
        <translation>edge faster than the sample interval</translation>
    </message>
    <message>
        <source>样本无效</source>
        <translation>invalid samples</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>峰峰值</source>
        <translation>Peak to peak</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>有效值</source>
        <translation>RMS</translation>
    </message>
    <message>
        <source>交流有效值</source>
        <translation>AC RMS</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>High level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>Low level</translation>
    </message>
    <message>
        <source>幅度</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>中间电平</source>
        <translation>Middle level</translation>
    </message>
    <message>
        <source>正过冲</source>
        <translation>Positive overshoot</translation>
    </message>
    <message>
        <source>负过冲</source>
        <translation>Negative overshoot</translation>
    </message>
    <message>
        <source>周期</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>正脉宽</source>
        <translation>Positive width</translation>
    </message>
    <message>
        <source>负脉宽</source>
        <translation>Negative width</translation>
    </message>
    <message>
        <source>正占空比</source>
        <translation>Positive duty cycle</translation>
    </message>
    <message>
        <source>负占空比</source>
        <translation>Negative duty cycle</translation>
    </message>
    <message>
        <source>上升时间</source>
        <translation>Rise time</translation>
    </message>
    <message>
        <source>下降时间</source>
        <translation>Fall time</translation>
    </message>
    <message>
        <source>周期平均值</source>
        <translation>Cycle mean</translation>
    </message>
    <message>
        <source>周期有效值</source>
        <translation>Cycle RMS</translation>
    </message>
    <message>
        <source>面积</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>周期面积</source>
        <translation>Cycle area</translation>
    </message>
    <message>
        <source>延迟CH1→CH2</source>
        <translation>Delay CH1→CH2</translation>
    </message>
    <message>
        <source>相位CH1→CH2</source>
        <translation>Phase CH1→CH2</translation>
    </message>
    <message>
        <source>没有交流成分</source>
        <translation>no AC component</translation>
    </message>
    <message>
        <source>谐波高于采样率的一半</source>
        <translation>harmonics above half the sample rate</translation>
    </message>
    <message>
        <source>没有谐波</source>
        <translation>no harmonics</translation>
    </message>
    <message>
        <source>没有可测的噪声</source>
        <translation>no measurable noise</translation>
    </message>
    <message>
        <source>没有杂散</source>
        <translation>no spurs</translation>
    </message>
    <message>
        <source>样本太少</source>
        <translation>too few samples</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangular</translation>
    </message>
    <message>
        <source>汉宁</source>
        <translation>Hann</translation>
    </message>
    <message>
        <source>汉明</source>
        <translation>Hamming</translation>
    </message>
    <message>
        <source>布莱克曼-哈里斯</source>
        <translation>Blackman-Harris</translation>
    </message>
    <message>
        <source>平顶</source>
        <translation>Flat top</translation>
    </message>
</context>
<context>
    <name>Sequencer</name>
    <message>
        <source>通信超时，下载失败</source>
        <translation>Communication timed out; download failed</translation>
    </message>
    <message>
        <source>下载成功</source>
        <translation>Download complete</translation>
    </message>
    <message>
        <source>写寄存器成功</source>
        <translation>Register written</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>当前串口已打开:%1 波特率: %2   奇偶校验: %3</source>
        <translation>Serial port open: %1 baud rate: %2   parity: %3</translation>
    </message>
    <message>
        <source>当前串口已关闭:%1 波特率: %2   奇偶校验: %3</source>
        <translation>Serial port closed: %1 baud rate: %2   parity: %3</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>已按“停止”：不再等待</source>
        <translation>&quot;Stop&quot; was pressed: no longer waiting</translation>
    </message>
    <message>
        <source>此窗口无序列号输入</source>
        <translation>This window has no serial number prompt</translation>
    </message>
    <message>
        <source>已按“停止”：未输入序列号</source>
        <translation>&quot;Stop&quot; was pressed: no serial number was given</translation>
    </message>
    <message>
        <source>此窗口无 Lua 输出监听</source>
        <translation>This window has no listener for Lua output</translation>
    </message>
    <message>
        <source>Lua 输出经网络接口到达：请在“系统设置”中选择网络接口</source>
        <translation>Lua output comes over the network: choose the network interface in &quot;System settings&quot;</translation>
    </message>
</context>
<context>
    <name>Transport</name>
    <message>
        <source>%1：%2（所有者“%3”，组“%4”，权限 %5）只有所有者能打开；执行“sudo chmod g+rw %2”后组“%4”即可打开，直到设备重新插入</source>
        <translation>%1: %2 (owner &quot;%3&quot;, group &quot;%4&quot;, mode %5) may be opened by its owner only; &quot;sudo chmod g+rw %2&quot; lets the group &quot;%4&quot; open it until the device is plugged in again</translation>
    </message>
    <message>
        <source>%1：%2（组“%3”，权限 %4）拒绝本账户“%5”</source>
        <translation>%1: %2 (group &quot;%3&quot;, mode %4) refuses this account &quot;%5&quot;</translation>
    </message>
    <message>
        <source>%1：%2 属于组“%3”；账户“%4”已在组内，但本次登录早于加入该组：请注销后重新登录（或在用“newgrp %3”打开的终端里启动本程序）</source>
        <translation>%1: %2 belongs to the group &quot;%3&quot;; the account &quot;%4&quot; is in it, but this session started before it was added: log out and in again (or start the program from a shell opened with &quot;newgrp %3&quot;)</translation>
    </message>
    <message>
        <source>%1：%2 属于组“%3”，账户“%4”不在组内；执行“sudo usermod -aG %3 %4”加入该组，然后注销并重新登录</source>
        <translation>%1: %2 belongs to the group &quot;%3&quot;, which the account &quot;%4&quot; is not in; add it with &quot;sudo usermod -aG %3 %4&quot;, then log out and in again</translation>
    </message>
</context>
<context>
    <name>Upgrade</name>
    <message>
        <source>文件过大</source>
        <translation>The file is too large</translation>
    </message>
    <message>
        <source>进度：%1%</source>
        <translation>Progress: %1%</translation>
    </message>
    <message>
        <source>耗时：%1秒</source>
        <translation>Elapsed: %1 s</translation>
    </message>
    <message>
        <source>-USB线已经移除</source>
        <translation>-USB cable removed</translation>
    </message>
    <message>
        <source>请打开文件！</source>
        <translation>Open a file first!</translation>
    </message>
    <message>
        <source>程序文件名:%1</source>
        <translation>Firmware file: %1</translation>
    </message>
    <message>
        <source>1.传送文件信息</source>
        <translation>1. Sending the file information</translation>
    </message>
    <message>
        <source>设备无应答</source>
        <translation>The device does not answer</translation>
    </message>
    <message>
        <source> -- 文件信息传送OK</source>
        <translation> -- file information sent</translation>
    </message>
    <message>
        <source>2.开始擦除Flash</source>
        <translation>2. Erasing the flash</translation>
    </message>
    <message>
        <source> --擦除失败, %1</source>
        <translation> --erase failed, %1</translation>
    </message>
    <message>
        <source> --擦除扇区成功, %1</source>
        <translation> --sector erased, %1</translation>
    </message>
    <message>
        <source>3.开始传输程序文件...</source>
        <translation>3. Sending the firmware...</translation>
    </message>
    <message>
        <source> --应答超时</source>
        <translation> --reply timed out</translation>
    </message>
    <message>
        <source> --程序写入异常</source>
        <translation> --firmware write failed</translation>
    </message>
    <message>
        <source>程序写入异常</source>
        <translation>Firmware write failed</translation>
    </message>
    <message>
        <source>4.程序传输完成</source>
        <translation>4. Firmware sent</translation>
    </message>
    <message>
        <source>复位失败</source>
        <translation>Reset failed</translation>
    </message>
    <message>
        <source>5.升级成功，已复位</source>
        <translation>5. Upgrade complete, device reset</translation>
    </message>
    <message>
        <source>6.等待USB线移除</source>
        <translation>6. Waiting for the USB cable to be removed</translation>
    </message>
    <message>
        <source>7.等待USB线插上</source>
        <translation>7. Waiting for the USB cable to be plugged in</translation>
    </message>
</context>
<context>
    <name>UpgradePage</name>
    <message>
        <source>升级固件，需要选择USB通信接口</source>
        <translation>A firmware upgrade needs the USB interface</translation>
    </message>
</context>
</TS>
